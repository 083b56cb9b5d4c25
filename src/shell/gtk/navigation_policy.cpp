#include "shell/gtk/navigation_policy.h"

#include "shell/gtk/guarded.h"
#include "shell/navigation_guard.h"

namespace kelvora::shell {
namespace {

bool allowed_request(WebKitURIRequest* request) {
  if (request == nullptr) return false;
  const char* uri = webkit_uri_request_get_uri(request);
  return uri != nullptr && guard_navigation(uri);
}

bool allow_decision(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      return action != nullptr && allowed_request(webkit_navigation_action_get_request(action));
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // target=_blank, window.open and middle clicks: the program has one window only.
      return false;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response_decision)) return false;
      return allowed_request(webkit_response_policy_decision_get_request(response_decision));
    }
    default:
      return false;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  const bool allow = guarded([&] { return allow_decision(decision, type); }, false);
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace kelvora::shell
