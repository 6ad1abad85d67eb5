#pragma once
// The window's prompts, as the start-up installs them, for the life of the object: a test that
// drives the real boxes and dialogs on the screen with its own timers.
#include "base/ui/u_WindowPrompts.h"

class TWindowPromptsScope {
public:
    TWindowPromptsScope() : FBefore(CurrentUserPrompts()) { SetUserPrompts(&FWindow); }
    ~TWindowPromptsScope() { SetUserPrompts(FBefore); }
    TWindowPromptsScope(const TWindowPromptsScope &) = delete;
    TWindowPromptsScope &operator=(const TWindowPromptsScope &) = delete;

private:
    TWindowPrompts FWindow;
    IUserPrompts *FBefore;
};
