/* Preloaded into the application by measure.sh (LD_PRELOAD), never linked into it: notes the
 * moment the shell sends its first command answer to the page, and has the main window's page
 * ask for the application's version as soon as it has loaded, in case the interface itself asks
 * for nothing at start-up. The time goes to the file named by KESTROVA_BENCH_FIRST_ANSWER, as
 * nanoseconds of CLOCK_REALTIME.
 *
 * With KESTROVA_BENCH_TRACE naming a file, the probe also writes a start-up trace there, one line
 * per step in milliseconds since KESTROVA_BENCH_START (nanoseconds of CLOCK_REALTIME at exec, from
 * the script) or else since the probe was loaded: GTK's start, the web context, the page's load,
 * the window shown, every asset served, every command call and answer, and the page's own
 * timings (navigation, paints, the root element's lookup and first content), which a page script of
 * the probe's sends as a call of the unknown command "bench:trace" once the page has loaded. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

/* The real functions are looked up with `*(void**)&pointer = dlsym(...)`, the form POSIX gives
 * for turning dlsym's object pointer into a function pointer. */

static long long now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static FILE* trace_file;
static long long trace_origin;

__attribute__((constructor)) static void trace_open(void) {
  const char* path = getenv("KESTROVA_BENCH_TRACE");
  const char* start = getenv("KESTROVA_BENCH_START");
  trace_origin = start ? atoll(start) : now_ns();
  if (path) trace_file = fopen(path, "w");
  /* The WebKit processes the application starts inherit the preload, not the trace. */
  unsetenv("KESTROVA_BENCH_TRACE");
  if (trace_file) {
    setvbuf(trace_file, NULL, _IOLBF, 0);
    fprintf(trace_file, "%8.1f probe loaded\n", (now_ns() - trace_origin) / 1e6);
  }
}

static void trace(const char* what, const char* detail) {
  if (!trace_file) return;
  fprintf(trace_file, "%8.1f %s%s%s\n", (now_ns() - trace_origin) / 1e6, what, detail ? " " : "",
          detail ? detail : "");
}

/* The page's own timings, as epoch milliseconds, reported once the page has loaded and a second
 * has passed (so the paints and late resources are in). */
static const char kPageTrace[] =
    "(() => {"
    "  const marks = [];"
    "  const mark = (what) => marks.push([what, performance.timeOrigin + performance.now()]);"
    "  mark('page script at document start');"
    /* The interface looks its root element up once its modules have been evaluated. */
    "  const byId = Document.prototype.getElementById;"
    "  Document.prototype.getElementById = function (id) {"
    "    if (id === 'root' && !marks.some(([w]) => w === 'root looked up')) mark('root looked up');"
    "    return byId.call(this, id); };"
    "  new MutationObserver((_, observer) => {"
    "    const root = byId.call(document, 'root');"
    "    if (root && root.firstChild) { mark('#root has content'); observer.disconnect();"
    "      requestAnimationFrame(() => mark('frame after #root has content')); }"
    "  }).observe(document, { childList: true, subtree: true });"
    "  addEventListener('DOMContentLoaded', () => mark('DOMContentLoaded'));"
    "  addEventListener('load', () => { mark('load'); setTimeout(() => {"
    "    const o = performance.timeOrigin;"
    "    const nav = performance.getEntriesByType('navigation')[0];"
    "    for (const k of nav ? ['domInteractive', 'domContentLoadedEventEnd'] : [])"
    "      marks.push(['navigation ' + k, o + nav[k]]);"
    "    for (const e of performance.getEntriesByType('paint'))"
    "      marks.push([e.name, o + e.startTime]);"
    "    window.__KESTROVA_BRIDGE__.invoke('bench:trace', { marks }).catch(() => {});"
    "  }, 1000); });"
    "})();";

static void trace_page(const char* text) {
  /* {"name":"bench:trace","args":{"marks":[["what",epoch ms],...]},...} */
  const char* at = strstr(text, "\"marks\":[");
  if (!at) return;
  at += 9;
  char what[512];
  double when;
  int used;
  while (sscanf(at, " [\"%511[^\"]\",%lf]%n", what, &when, &used) == 2) {
    fprintf(trace_file, "%8.1f page: %s\n", when - trace_origin / 1e6, what);
    at += used;
    if (*at == ',') ++at;
  }
}

typedef GdkPixbufLoader* (*loader_new_fn)(const char*, GError**);
typedef gboolean (*loader_close_fn)(GdkPixbufLoader*, GError**);

/* The window icon's decoding, on the thread that builds the application's context. */
GdkPixbufLoader* gdk_pixbuf_loader_new_with_type(const char* type, GError** error) {
  static loader_new_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "gdk_pixbuf_loader_new_with_type");
  trace("gdk_pixbuf_loader_new_with_type", type);
  return real(type, error);
}

gboolean gdk_pixbuf_loader_close(GdkPixbufLoader* loader, GError** error) {
  static loader_close_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "gdk_pixbuf_loader_close");
  const gboolean closed = real(loader, error);
  trace("gdk_pixbuf_loader_close done", NULL);
  return closed;
}

typedef gboolean (*init_check_fn)(int*, char***);
typedef WebKitWebContext* (*context_new_fn)(void);
typedef void (*load_uri_fn)(WebKitWebView*, const gchar*);
typedef void (*show_all_fn)(GtkWidget*);
typedef void (*finish_fn)(WebKitURISchemeRequest*, WebKitURISchemeResponse*);
typedef char* (*to_string_fn)(JSCValue*);

gboolean gtk_init_check(int* argc, char*** argv) {
  static init_check_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "gtk_init_check");
  trace("gtk_init_check", NULL);
  const gboolean done = real(argc, argv);
  trace("gtk_init_check done", NULL);
  return done;
}

WebKitWebContext* webkit_web_context_new(void) {
  static context_new_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "webkit_web_context_new");
  WebKitWebContext* context = real();
  trace("webkit_web_context_new done", NULL);
  return context;
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
  (void)view;
  (void)unused;
  static const char* names[] = {"started", "redirected", "committed", "finished"};
  trace("load-changed", names[event]);
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static load_uri_fn real;
  static int connected;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (trace_file && !connected) {
    connected = 1;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  }
  trace("webkit_web_view_load_uri", uri);
  real(view, uri);
}

void gtk_widget_show_all(GtkWidget* widget) {
  static show_all_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "gtk_widget_show_all");
  trace("gtk_widget_show_all", NULL);
  real(widget);
  trace("gtk_widget_show_all done", NULL);
}

void webkit_uri_scheme_request_finish_with_response(WebKitURISchemeRequest* request,
                                                    WebKitURISchemeResponse* response) {
  static finish_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "webkit_uri_scheme_request_finish_with_response");
  trace("asset served", webkit_uri_scheme_request_get_path(request));
  real(request, response);
}

char* jsc_value_to_string(JSCValue* value) {
  static to_string_fn real;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "jsc_value_to_string");
  char* text = real(value);
  if (trace_file && text && strncmp(text, "{\"name\":", 8) == 0) {
    if (strstr(text, "\"bench:trace\"")) {
      trace_page(text);
    } else {
      char call[121];
      snprintf(call, sizeof call, "%s", text + 8);
      trace("call", call);
    }
  }
  return text;
}

typedef void (*add_script_fn)(WebKitUserContentManager*, WebKitUserScript*);
typedef void (*return_value_fn)(WebKitScriptMessageReply*, JSCValue*);

void webkit_user_content_manager_add_script(WebKitUserContentManager* manager,
                                            WebKitUserScript* script) {
  static add_script_fn real;
  static int probed;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "webkit_user_content_manager_add_script");
  real(manager, script);
  if (!probed) {
    probed = 1;
    WebKitUserScript* probe = webkit_user_script_new(
        "window.__KESTROVA_BRIDGE__ && window.__KESTROVA_BRIDGE__.invoke('plugin:app|version');",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL,
        NULL);
    real(manager, probe);
    webkit_user_script_unref(probe);
    if (trace_file) {
      WebKitUserScript* page =
          webkit_user_script_new(kPageTrace, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
      real(manager, page);
      webkit_user_script_unref(page);
    }
  }
}

void webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  static return_value_fn real;
  static int noted;
  if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, "webkit_script_message_reply_return_value");
  trace("answer", NULL);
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
