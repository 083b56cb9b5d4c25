#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "core/json/value.h"
#include "test_paths.h"
#include "vault/vault_lock.h"
#include "vault/vault_records.h"
#include "vault/vault_session.h"
#include "vault_fixtures.h"

namespace kelvora::testing {

// The text every poisoned session mutex reports.
inline constexpr const char* POISONED_LOCK_TEXT = "Vidinė užrakto klaida";

// A session whose every text holds the marker ZQXWIPEME (for the freed-memory probes), and whose
// key is made of it.
inline vault::VaultSession marked_session(const std::string& path) {
  auto made = make_session(path, "ZQXWIPEME title", "ZQXWIPEME-key-bytes-");
  EXPECT_TRUE(made.ok());
  vault::VaultSession session = std::move(made).value();
  vault::Entry& entry = session.vault_data.entries.front();
  entry.username = SecretText("ZQXWIPEME username");
  entry.password = SecretText("ZQXWIPEME password that is long");
  entry.url = SecretText("https://example.org/ZQXWIPEME");
  entry.notes = SecretText("ZQXWIPEME notes");
  entry.totp_secret = SecretText("ZQXWIPEMEJBSWY3DPEHPK3PXP");
  session.vault_data.categories.front().name = SecretText("ZQXWIPEME category");
  json::Object data;
  data.insert_or_assign("note", json::Value::string("ZQXWIPEME extension string"));
  session.vault_data.extensions.namespaces.emplace_back(
      "com.example", vault::VersionedExtension{1, json::Value::object(std::move(data))});
  return session;
}

// The lock of a closed session is free again (and its file still there).
inline bool lock_released(const std::string& vault_path) {
  if (!std::filesystem::exists(vault_path + ".lock")) return false;
  return vault::VaultLock::acquire(vault_path).ok();
}

// A test with a fresh folder for its vault files.
class VaultFolderTest : public ::testing::Test {
 protected:
  std::string vault(const char* name = "kelvora.kvl") const { return (dir_ / name).string(); }

  TempDir dir_holder_;
  std::filesystem::path dir_ = dir_holder_.path();
};

}  // namespace kelvora::testing
