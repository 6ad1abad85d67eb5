// Precompiled header of qv_ui.
#pragma once
#include "pch_core.h"
#include <QtWidgets>
