// The segment labels of the network follow its segment array.
#include "plan/u_YV_PipeLine.h"

void TPipeLine::MarkAddDefault(int) {}
void TPipeLine::MarkDelete(int) {}
void TPipeLine::MarkClear() {}
void TPipeLine::MarkUnselect() {}
void TPipeLine::MarkMoveOwnedBy(const QPoint &) {}
void TPipeLine::MarkAssignFrom(const TPipeLine &) {}
