# Tests of the desktop shell and the application configuration. Included into the top-level
# directory from src/shell/gtk (deferred until kelvora_test exists). The window tests themselves
# are run.sh, under Xvfb.
set(KELVORA_GUI_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/gui)

# Without GTK: configuration, start-up checks, runtime folder checks.
kelvora_test(kelvora_gtk_startup_tests
  SOURCES ${KELVORA_GUI_TEST_DIR}/config_test.cpp ${KELVORA_GUI_TEST_DIR}/portable_runtime_test.cpp
          ${KELVORA_GUI_TEST_DIR}/startup_checks_test.cpp
  DEPS kelvora_gtk_startup)
set_target_properties(kelvora_gtk_startup_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/gui)

# Linked with GTK/WebKitGTK (no display needed): asset table, bridge envelopes, file filters.
kelvora_test(kelvora_gtk_shell_tests
  SOURCES ${KELVORA_GUI_TEST_DIR}/asset_table_test.cpp ${KELVORA_GUI_TEST_DIR}/gtk_bridge_pieces_test.cpp
          ${PROJECT_SOURCE_DIR}/src/shell/gtk/test_hooks.cpp
  DEPS kelvora_gtk_shell OpenSSL::Crypto)
add_dependencies(kelvora_gtk_shell_tests kelvora_web_dist)
set_target_properties(kelvora_gtk_shell_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/gui)
