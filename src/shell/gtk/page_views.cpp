#include "shell/gtk/page_views.h"

#include <algorithm>
#include <string>

#include "shell/command.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/guarded.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/navigation_policy.h"
#include "shell/gtk/render_mode.h"
#include "shell/gtk/script_bridge.h"
#include "shell/gtk/script_dialog.h"
#include "shell/gtk/test_hooks.h"
#include "shell/lock_step.h"

namespace kelvora::shell {

struct PageViews::Page {
  WebKitWebView* view = nullptr;
  std::unique_ptr<ScriptBridge> bridge;
  std::uint64_t serial = 0;
  // A vault was opened from this page and not locked from it since.
  bool held_vault = false;
  guint draw_wait = 0;
};

namespace {

// The page's background colour (its dark theme's --bg, #121316).
constexpr GdkRGBA PAGE_BACKGROUND{0x12 / 255.0, 0x13 / 255.0, 0x16 / 255.0, 1.0};

// How long a fresh view may take to draw before it is shown anyway (a window that is not mapped
// draws nothing); it then shows its unlock screen as soon as it has one.
constexpr guint DRAW_WAIT_LIMIT_MS = 3000;

// Answers once the page shows its unlock screen and a frame with it has been drawn. Runs in the
// shell's own script world, so the page's script cannot answer for it.
constexpr const char* DRAWN_PROBE = R"js(
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
while (document.querySelector('section.auth') === null) await frame();
await frame();
await frame();
return true;)js";
constexpr const char* SHELL_WORLD = "kelvora-shell";

// The default menu's Reload would leave the vault open behind a page that looks locked.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  return TRUE;
}

// The page's alert, confirm and prompt: the shell's own dialog, titled and worded for the page. The
// idle lock must not be held off by it: one that stands for the limit is closed.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* shell = static_cast<ShellContext*>(data);
  show_script_dialog(GTK_WINDOW(shell->window), dialog, shell->page_language.code(),
                     test_hooks::script_dialog_limit(SCRIPT_DIALOG_LIMIT));
  return TRUE;
}

// The start page for the page that follows a lock: with the fragment the locked page left for it
// (the category it showed, "#category=" and an id or "all"), when it left one of that form.
std::string start_uri_after_lock(WebKitWebView* locked) {
  constexpr std::string_view KEPT = "#category=";
  const char* uri = webkit_web_view_get_uri(locked);
  const std::string_view address = uri == nullptr ? std::string_view{} : std::string_view(uri);
  const auto at = address.find('#');
  std::string start = START_PAGE_URI;
  if (at == std::string_view::npos) return start;
  const std::string_view fragment = address.substr(at);
  const std::string_view value = fragment.substr(std::min(fragment.size(), KEPT.size()));
  const bool id_form = !value.empty() && value.size() <= 64 &&
                       value.find_first_not_of("0123456789abcdefABCDEF-") == std::string_view::npos;
  if (fragment.starts_with(KEPT) && (value == "all" || id_form)) start += fragment;
  return start;
}

bool opens_vault(std::string_view command) {
  return command == "unlock_vault" || command == "create_vault";
}

}  // namespace

PageViews::PageViews(ShellContext& shell, WebKitWebContext* context, GtkOverlay* stage)
    : shell_(shell), context_(WEBKIT_WEB_CONTEXT(g_object_ref(context))), stage_(stage) {}

PageViews::~PageViews() {
  g_object_unref(context_);
}

void PageViews::open(const char* uri) {
  shown_ = build(uri);
}

WebKitWebView* PageViews::shown_view() const {
  return shown_ ? shown_->view : nullptr;
}

std::unique_ptr<PageViews::Page> PageViews::build(const char* uri) {
  auto page = std::make_unique<Page>();
  page->serial = next_serial_++;
  const config::WindowConfig& window = shell_.window_config;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "user-content-manager", content, nullptr));
  page->view = view;
  const std::uint64_t serial = page->serial;
  page->bridge = std::make_unique<ScriptBridge>(
      CommandContext{shell_.state, shell_.host, shell_.tasks}, window.label,
      [this, serial](std::string_view command) { on_call_answered(serial, command); });
  page->bridge->install(content, view);
  test_hooks::install_reporter(content);
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, window.devtools ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // The back/forward cache would keep a page it leaves, with its script heap, alive.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  if (software_gl_only_here()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // The page's own background from the first frame on, instead of a white view before the page.
  webkit_web_view_set_background_color(view, &PAGE_BACKGROUND);

  install_navigation_policy(view);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &shell_);
  shell_.page_language.watch(view);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);

  gtk_overlay_add_overlay(stage_, GTK_WIDGET(view));
  // Drawn behind the view that is shown, until it takes its place.
  gtk_overlay_reorder_overlay(stage_, GTK_WIDGET(view), 0);
  webkit_web_view_load_uri(view, uri);
  gtk_widget_show(GTK_WIDGET(view));
  return page;
}

void PageViews::replace(const char* uri) {
  if (fresh_) end(std::move(fresh_));
  replace_started_us_ = g_get_monotonic_time();
  // Typing into the unlock screen of a page that is about to go would be lost with it.
  if (shown_) gtk_widget_set_sensitive(GTK_WIDGET(shown_->view), FALSE);
  fresh_ = build(uri);
  fresh_->draw_wait = g_timeout_add(DRAW_WAIT_LIMIT_MS, on_draw_wait_over, this);
}

void PageViews::take_over(std::uint64_t serial) {
  if (!fresh_ || fresh_->serial != serial) return;
  if (fresh_->draw_wait != 0) g_source_remove(fresh_->draw_wait);
  fresh_->draw_wait = 0;
  std::unique_ptr<Page> old = std::move(shown_);
  shown_ = std::move(fresh_);
  gtk_widget_grab_focus(GTK_WIDGET(shown_->view));
  test_hooks::on_fresh_page_shown((g_get_monotonic_time() - replace_started_us_) / 1000);
  if (!old) return;
  // A vault opened from the old page after its lock (its unlock screen took input until the
  // fresh one was ready) must not stay open behind the fresh unlock screen.
  if (old->held_vault) (void)lock_vault(shell_.state, shell_.host.clipboard());
  end(std::move(old));
}

void PageViews::end(std::unique_ptr<Page> page) {
  if (page->draw_wait != 0) g_source_remove(page->draw_wait);
  WebKitWebView* view = page->view;
  // Its calls still running answer into nothing: the page is gone, and so is its process.
  g_signal_handlers_disconnect_by_data(view, this);
  page->bridge->uninstall();
  webkit_web_view_terminate_web_process(view);
  gtk_widget_destroy(GTK_WIDGET(view));
}

void PageViews::on_call_answered(std::uint64_t serial, std::string_view command) {
  Page* page = nullptr;
  if (shown_ && shown_->serial == serial) page = shown_.get();
  if (fresh_ && fresh_->serial == serial) page = fresh_.get();
  if (page == nullptr) return;
  if (opens_vault(command)) {
    page->held_vault = true;
  } else if (command == "lock_vault" && page->held_vault) {
    page->held_vault = false;
    if (page == shown_.get()) replace(start_uri_after_lock(page->view).c_str());
  }
}

void PageViews::on_web_process_ended(WebKitWebView* view) {
  if (find(view) == nullptr) return;
  // Close and wipe the vault (and the copied secret) before a page comes back, so a fresh page
  // never stands in front of an open vault. lock_vault always closes the session; there is no
  // page here to tell of a failure.
  (void)lock_vault(shell_.state, shell_.host.clipboard());
  if (shown_) shown_->held_vault = false;
  // The fragment tells the page to say why the vault is locked.
  replace(RELOAD_AFTER_WEB_PROCESS_END_URI);
}

void PageViews::on_loaded(WebKitWebView* view) {
  test_hooks::on_page_loaded(view);
  if (!fresh_ || fresh_->view != view) return;
  webkit_web_view_call_async_javascript_function(view, DRAWN_PROBE, -1, nullptr, SHELL_WORLD,
                                                 nullptr, nullptr, on_drawn, this);
}

PageViews::Page* PageViews::find(WebKitWebView* view) const {
  if (shown_ && shown_->view == view) return shown_.get();
  if (fresh_ && fresh_->view == view) return fresh_.get();
  return nullptr;
}

void PageViews::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                          gpointer self) {
  guarded([view, self] { static_cast<PageViews*>(self)->on_web_process_ended(view); });
}

void PageViews::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  guarded([view, self] { static_cast<PageViews*>(self)->on_loaded(view); });
}

void PageViews::on_drawn(GObject* source, GAsyncResult* result, gpointer self) {
  guarded([source, result, self] {
    auto* views = static_cast<PageViews*>(self);
    auto* view = WEBKIT_WEB_VIEW(source);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
    // A failed probe (the page went away) leaves it to the wait's limit.
    if (value != nullptr && views->fresh_ && views->fresh_->view == view) {
      views->take_over(views->fresh_->serial);
    }
  });
}

gboolean PageViews::on_draw_wait_over(gpointer self) {
  guarded([self] {
    auto* views = static_cast<PageViews*>(self);
    if (!views->fresh_) return;
    views->fresh_->draw_wait = 0;
    views->take_over(views->fresh_->serial);
  });
  return G_SOURCE_REMOVE;
}

}  // namespace kelvora::shell
