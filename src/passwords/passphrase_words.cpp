#include "passwords/passphrase_words.h"

namespace kelvora::passwords {

const std::array<std::string_view, kPassphraseHalfListSize> kPassphraseFirstWords = {
    "amber",  "apricot", "autumn", "blue",   "brave",   "bright", "calm",   "cedar",
    "clear",  "cobalt",  "coral",  "cosmic", "crimson", "dawn",   "eager",  "emerald",
    "gentle", "golden",  "happy",  "indigo", "jolly",   "lilac",  "lively", "lunar",
    "mellow", "mint",    "noble",  "quiet",  "rapid",   "silver", "solar",  "velvet",
};

const std::array<std::string_view, kPassphraseHalfListSize> kPassphraseSecondWords = {
    "anchor", "badger",  "beacon", "birch",   "breeze", "brook",  "castle", "cloud",
    "comet",  "dolphin", "falcon", "fern",    "forest", "garden", "harbor", "heron",
    "island", "lantern", "meadow", "meteor",  "orchid", "otter",  "pebble", "pine",
    "planet", "rabbit",  "river",  "sparrow", "summit", "tiger",  "willow", "zephyr",
};

}  // namespace kelvora::passwords
