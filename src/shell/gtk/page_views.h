#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace kelvora::shell {

struct ShellContext;
class ScriptBridge;

// The web views that show the page. Whatever a page was given (typed, revealed, generated or
// copied secrets) stays in its web process, in script heaps and freed blocks nobody wipes. So a
// page that held an open vault does not outlive its lock: a fresh view, with a web process of its
// own, draws the unlock screen behind the shown one and takes its place once drawn, and the old
// view is destroyed with its web process ended. The same happens when a web process ends
// unexpectedly, after the vault was locked. UI thread only.
class PageViews {
 public:
  PageViews(ShellContext& shell, WebKitWebContext* context, GtkOverlay* stage);
  PageViews(const PageViews&) = delete;
  PageViews& operator=(const PageViews&) = delete;
  ~PageViews();

  // Builds the first view and loads `uri` in it.
  void open(const char* uri);
  WebKitWebView* shown_view() const;

 private:
  struct Page;

  std::unique_ptr<Page> build(const char* uri);
  // Starts a fresh view loading `uri` behind the shown one; the shown one takes no more input.
  void replace(const char* uri);
  // The fresh view is drawn (or given up waiting for): it is shown, the old one ends.
  void take_over(std::uint64_t serial);
  void end(std::unique_ptr<Page> page);
  void on_call_answered(std::uint64_t serial, std::string_view command);
  void on_web_process_ended(WebKitWebView* view);
  void on_loaded(WebKitWebView* view);
  Page* find(WebKitWebView* view) const;

  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                        gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_drawn(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_draw_wait_over(gpointer data);

  ShellContext& shell_;
  WebKitWebContext* context_;
  GtkOverlay* stage_;
  std::uint64_t next_serial_ = 1;
  std::unique_ptr<Page> shown_;
  std::unique_ptr<Page> fresh_;
  gint64 replace_started_us_ = 0;
};

}  // namespace kelvora::shell
