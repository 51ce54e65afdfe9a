#pragma once
// A plain web window (the audience window) shows no script dialog. Its page frames a deck, and a
// deck's script that shares the page's origin can call the page's own alert, confirm and prompt;
// a dialog there would cover the projector and hold the deck's script until someone answers it.
// The page has no dialog of its own to show.
#include <webkit2/webkit2.h>

namespace kestrova::shell::gtk {

// Every script dialog of the view is answered at once, unseen: alert returns, confirm answers
// false, prompt answers null, and a page asking before it unloads may always be left.
void answer_script_dialogs(WebKitWebView* view);

}  // namespace kestrova::shell::gtk
