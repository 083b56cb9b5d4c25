#pragma once

namespace kelvora::shell {

// Removes the variables that make WebKit serve the page to a remote inspector. Must run before
// the first WebKit object exists.
void remove_inspector_environment();

}  // namespace kelvora::shell
