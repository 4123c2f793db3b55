/*
 * Checks the incremental Sha256 object: create it, call update any number of times, then call
 * finish_hex once to get the lowercase hex digest, after which the object takes nothing more.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace vellomar::platform {
namespace {

// Failures are recorded but do not end the test; "failed" is returned in place of a digest, so the
// comparison prints a mismatch.
std::string digest_of(std::initializer_list<std::string_view> pieces) {
  Result<Sha256> digest = Sha256::create();
  EXPECT_TRUE(digest) << digest.error();
  for (std::string_view piece : pieces)
    EXPECT_TRUE(digest->update(piece));
  return digest->finish_hex().value_or("failed");
}

TEST(Sha256, MatchesTheStandardVectorsWhateverThePieces) {
  EXPECT_EQ(digest_of({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(digest_of({"abc"}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Splitting the input, even with an empty piece, must not change the digest.
  EXPECT_EQ(digest_of({"a", "", "bc"}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  Result<Sha256> million = Sha256::create();
  ASSERT_TRUE(million) << million.error();
  // A thousand updates of 1000 bytes each make a million 'a' bytes.
  std::string thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(million->update(thousand));
  EXPECT_EQ(million->finish_hex().value_or("failed"),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, RefusesBytesAndASecondDigestOnceTheDigestIsTaken) {
  Result<Sha256> digest = Sha256::create();
  ASSERT_TRUE(digest) << digest.error();
  ASSERT_TRUE(digest->update("abc"));
  ASSERT_TRUE(digest->finish_hex());
  // After finish_hex, more bytes and a second digest are both refused with the same text.
  Result<void> more = digest->update("d");
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error(), "SHA-256 failed: the digest was already taken");
  Result<std::string> again = digest->finish_hex();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "SHA-256 failed: the digest was already taken");
}

}  // namespace
}  // namespace vellomar::platform
