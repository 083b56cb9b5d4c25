#pragma once

#include <webkit2/webkit2.h>

namespace kelvora::shell {

// decide-policy: WebKit treats an undecided decision as "use", so every path that does not allow
// ignores explicitly (fail closed). Navigations go through the guard; new windows never open; a
// response the view cannot show (a download) is ignored.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data);

// Connects the guard and the other refusals (create, downloads, permission requests) to the view.
void install_navigation_policy(WebKitWebView* view);

}  // namespace kelvora::shell
