#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/secret_buffer.h"
#include "core/timestamp.h"
#include "core/uuid.h"

namespace kelvora::vault {

// The stored records of a vault. Every entry text, category name and extension string is a
// SecretText (or a SecretText inside a json::Value), so releasing a VaultData, whichever copy,
// zeroes them over their whole capacity before the memory is freed. Copies are explicit.

struct VersionedExtension {
  std::uint32_t schema_version = 1;
  json::Value data;

  VersionedExtension clone() const { return {schema_version, data.clone()}; }
};

struct ExtensionEnvelope {
  std::uint32_t schema_version = 1;
  // Sorted by name bytes, each name once.
  std::vector<std::pair<std::string, VersionedExtension>> namespaces;

  ExtensionEnvelope clone() const;
};

struct Category {
  Uuid id;
  SecretText name;

  Category clone() const { return {id, name.clone()}; }
};

struct Entry {
  Uuid id;
  SecretText title;
  SecretText username;
  SecretText password;
  SecretText url;
  SecretText notes;
  Uuid category_id;
  SecretText totp_secret;
  Timestamp updated_at;
  std::optional<Timestamp> password_changed_at;
  ExtensionEnvelope extensions;

  Entry clone() const;
};

struct VaultData {
  std::uint32_t schema_version = 1;
  std::vector<Category> categories;
  std::vector<Entry> entries;
  ExtensionEnvelope extensions;

  VaultData clone() const;
};

inline ExtensionEnvelope ExtensionEnvelope::clone() const {
  ExtensionEnvelope copy;
  copy.schema_version = schema_version;
  copy.namespaces.reserve(namespaces.size());
  for (const auto& [name, ext] : namespaces) copy.namespaces.emplace_back(name, ext.clone());
  return copy;
}

inline Entry Entry::clone() const {
  return {id,          title.clone(),       username.clone(),  password.clone(),
          url.clone(), notes.clone(),       category_id,       totp_secret.clone(),
          updated_at,  password_changed_at, extensions.clone()};
}

inline VaultData VaultData::clone() const {
  VaultData copy;
  copy.schema_version = schema_version;
  copy.categories.reserve(categories.size());
  for (const auto& c : categories) copy.categories.push_back(c.clone());
  copy.entries.reserve(entries.size());
  for (const auto& e : entries) copy.entries.push_back(e.clone());
  copy.extensions = extensions.clone();
  return copy;
}

}  // namespace kelvora::vault
