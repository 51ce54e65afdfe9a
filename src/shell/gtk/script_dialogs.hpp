#pragma once
// The script dialogs of the windows' pages.
//
// The main window's page asks and tells through the desktop's own message dialogs, modal to the
// main window and titled with the product's name; a question defaults to Cancel, so that Enter
// never confirms something that cannot be undone (the page asks before deleting a file).
//
// A plain web window (the audience window) shows no script dialog. Its page frames a deck, and a
// deck's script that shares the page's origin can call the page's own alert, confirm and prompt;
// a dialog there would cover the projector and hold the deck's script until someone answers it.
// The page has no dialog of its own to show.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kestrova::shell::gtk {

// Alert and confirm of the view's pages become message dialogs modal to `window`, the view's own
// window; the page's script waits for the answer. Other dialogs keep WebKit's handling.
void show_script_dialogs(WebKitWebView* view, GtkWindow* window);

// Every script dialog of the view is answered at once, unseen: alert returns, confirm answers
// false, prompt answers null, and a page asking before it unloads may always be left.
void answer_script_dialogs(WebKitWebView* view);

}  // namespace kestrova::shell::gtk
