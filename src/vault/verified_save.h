#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/key32.h"
#include "core/random_source.h"
#include "core/result.h"
#include "core/secret_buffer.h"
#include "vault/file_operations.h"
#include "vault/vault_header.h"
#include "vault/vault_session.h"

namespace kelvora::vault {

// Saving the open vault so that a file that decrypts with the session key stays on disk under one
// of the vault's names at every moment: the new image goes to V.tmp and is read back, the current
// vault is rotated into a verified V.bak (through V.bak.tmp and V.bak.old), then V.tmp replaces V
// atomically and is read back again; when the new V does not read back, V is rebuilt from V.bak
// (through V.tmp, so V is never missing).
// A leftover V.tmp is reported with its path and never promoted on its own; what an interrupted
// backup rotation left is settled by the next save once V verifies (rotation_leftovers.h).

// What the read-backs of one save share, so that each reads and decrypts without allocating: one
// secret buffer that takes each file image as read and its payload decrypted where it lies (the
// file's bytes are overwritten by the plaintext, so a file is held once in memory), wiped after
// each decryption there and released wiped.
// It also remembers the images this save holds in memory (borrowed, outliving the buffers) and
// which of them have had their records read and checked. A file is read piece by piece through
// a small buffer while it stays equal to one of them, and is only held whole once it differs. A
// file byte for byte equal to one is decrypted (and so authenticated) from the image in memory:
// the records of a checked image are not read again, since the same bytes under the same key can
// only give the same outcome.
struct ReadBackBuffers {
  struct KnownImage {
    std::span<const std::uint8_t> bytes;
    bool checked = false;
  };

  SecretBytes image;
  SecretBytes piece;
  std::vector<KnownImage> known_images;
  // The same images' bytes, as the file reads compare them.
  std::vector<std::span<const std::uint8_t>> known_bytes;

  // `bytes` is an image that this save may read back; `checked`: its records have already
  // passed the check under the save's key.
  void know_image(std::span<const std::uint8_t> bytes, bool checked) {
    known_images.push_back({bytes, checked});
    known_bytes.push_back(bytes);
  }
};

// The path's text with `suffix` appended: no separator added, nothing removed
// (kelvora.kvl -> kelvora.kvl.bak, vault -> vault.tmp).
std::string sibling_path(const std::string& path, std::string_view suffix);

// Writes the session's vault data under its key to its path. On success the session's header is
// the header of the new file; on failure the session is exactly as it was given (the caller puts
// its previous data back). `random` supplies the new nonce.
Result<void> save_vault(VaultSession& session, FileOperations& files, RandomSource& random);
// The same on the real file system.
Result<void> save_vault(VaultSession& session, RandomSource& random);

// The read-back step of a save: reads the file at `path` and checks it with the key, with the
// errors of a whole check. A file equal to one of `buffers`' known images is checked from that
// image (its records only when not yet checked). Keeps only the header.
Result<VaultHeader> check_vault_file_with_key(FileOperations& files, const std::string& path,
                                              const Key32& key, ReadBackBuffers& buffers);

}  // namespace kelvora::vault
