/* Preloaded into the application by measure.sh (LD_PRELOAD), never linked into it: notes the
 * moment the shell sends its first command answer to the page, and has the main window's page
 * ask for the application's version as soon as it has loaded, in case the interface itself asks
 * for nothing at start-up. The time goes to the file named by KESTROVA_BENCH_FIRST_ANSWER, as
 * nanoseconds of CLOCK_REALTIME. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

typedef void (*add_script_fn)(WebKitUserContentManager*, WebKitUserScript*);
typedef void (*return_value_fn)(WebKitScriptMessageReply*, JSCValue*);

void webkit_user_content_manager_add_script(WebKitUserContentManager* manager,
                                            WebKitUserScript* script) {
  static add_script_fn real;
  static int probed;
  if (!real) real = (add_script_fn)dlsym(RTLD_NEXT, "webkit_user_content_manager_add_script");
  real(manager, script);
  if (!probed) {
    probed = 1;
    WebKitUserScript* probe = webkit_user_script_new(
        "window.__KESTROVA_BRIDGE__ && window.__KESTROVA_BRIDGE__.invoke('plugin:app|version');",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL, NULL);
    real(manager, probe);
    webkit_user_script_unref(probe);
  }
}

void webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  static return_value_fn real;
  static int noted;
  if (!real) real = (return_value_fn)dlsym(RTLD_NEXT, "webkit_script_message_reply_return_value");
  if (!noted) {
    noted = 1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = getenv("KESTROVA_BENCH_FIRST_ANSWER");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (out) {
      fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fclose(out);
    }
  }
  real(reply, value);
}
