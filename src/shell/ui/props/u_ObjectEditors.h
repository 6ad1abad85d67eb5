#pragma once

class TProjectCommands;

// Registers the property dialog of every plan-object kind that has one with the project's commands.
void RegisterObjectEditors(TProjectCommands &ACmds);
