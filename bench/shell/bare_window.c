/* The baseline of compare.sh: the least a GTK 3 + WebKitGTK 4.1 program can do to answer a page's
 * first message, built on the same API as the application's shell. It opens a 1200 × 800 window
 * whose web view loads a tiny page from a custom URI scheme (registered secure and CORS-enabled,
 * like the application's own), and the page posts one script message (with a reply, like the
 * application's bridge) once it has loaded. The moment the message arrives goes to the file named
 * by KESTROVA_BENCH_FIRST_ANSWER, as nanoseconds of CLOCK_REALTIME, just as first_answer.c notes
 * the application's first answer. The program then idles until it is killed.
 *
 * With KESTROVA_BENCH_BARE_ROOT naming a folder (ui/dist, say), the window shows that folder's
 * index.html instead, its files served as they are, and a script injected at document end posts
 * the message, as the probe asks the application for its version: the bare window with the real
 * interface, which tells the interface's own cost from the application shell's. The interface then
 * finds a bridge whose calls never answer, except that the probe's page trace (trace.sh) reaches
 * the message handler, which reads every message as text as the application's bridge does. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Bare</title></head>"
    "<body><div id=\"root\">Bare window</div><script>"
    "addEventListener('load', () => window.webkit.messageHandlers.bare.postMessage('ready'));"
    "</script></body></html>";

static const char kPostOnDocumentEnd[] = "window.webkit.messageHandlers.bare.postMessage('ready');";
static const char kStubBridge[] =
    "window.__KESTROVA_BRIDGE__ = Object.freeze({ listen: () => () => {},"
    "  invoke: (name, args) => name === 'bench:trace'"
    "    ? window.webkit.messageHandlers.bare.postMessage(JSON.stringify({ name, args }))"
    "    : new Promise(() => {}) });";

static const char* content_type(const char* path) {
  static const char* const types[][2] = {
      {".html", "text/html"},   {".js", "text/javascript"}, {".css", "text/css"},
      {".woff2", "font/woff2"}, {".svg", "image/svg+xml"},
  };
  const char* dot = strrchr(path, '.');
  for (size_t i = 0; dot && i < sizeof types / sizeof types[0]; ++i) {
    if (strcmp(dot, types[i][0]) == 0) return types[i][1];
  }
  return "application/octet-stream";
}

static void on_request(WebKitURISchemeRequest* request, gpointer root) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  gchar* contents = NULL;
  gsize size = sizeof kPage - 1;
  if (root) {
    gchar* file = g_build_filename(root, path, NULL);
    if (g_file_test(file, G_FILE_TEST_IS_DIR) ||
        !g_file_get_contents(file, &contents, &size, NULL)) {
      g_free(file);
      file = g_build_filename(root, "index.html", NULL);
      path = "/index.html";
      if (!g_file_get_contents(file, &contents, &size, NULL)) size = 0;
    }
    g_free(file);
  }
  GInputStream* stream = contents
                             ? g_memory_input_stream_new_from_data(contents, (gssize)size, g_free)
                             : g_memory_input_stream_new_from_data(kPage, (gssize)size, NULL);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)size);
  webkit_uri_scheme_response_set_content_type(response, root ? content_type(path) : "text/html");
  webkit_uri_scheme_response_set_status(response, 200, NULL);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer unused) {
  (void)manager;
  (void)unused;
  static int noted;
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
  g_free(jsc_value_to_string(value));
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  WebKitWebContext* context = webkit_web_context_new();
  const char* root = getenv("KESTROVA_BENCH_BARE_ROOT");
  if (root && !*root) root = NULL;
  webkit_web_context_register_uri_scheme(context, "bare", on_request, (gpointer)root, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                   NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", NULL);
  if (root) {
    const struct {
      const char* source;
      WebKitUserScriptInjectionTime when;
    } scripts[] = {{kStubBridge, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START},
                   {kPostOnDocumentEnd, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END}};
    for (size_t i = 0; i < sizeof scripts / sizeof scripts[0]; ++i) {
      WebKitUserScript* script = webkit_user_script_new(
          scripts[i].source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, scripts[i].when, NULL, NULL);
      webkit_user_content_manager_add_script(manager, script);
      webkit_user_script_unref(script);
    }
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, NULL));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
