// CryptoUnexplainedFailureTest.cpp: an OpenSSL call that fails without queuing an
// error. OpenSSL's own calls always explain themselves, so a random-number method that
// fails silently stands in for one that does not, through OpenSSL's (deprecated) hook
// for replacing the method.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <core/system/Crypto.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "CapturingLogDestination.hpp"

namespace velorin::core::system::crypto {
namespace {

int failSilently(unsigned char*, int)
{
   return 0;
}

// Random bytes fail, and leave nothing in the error queue, for the life of the object.
class SilentlyFailingRandomBytes
{
public:
   SilentlyFailingRandomBytes() : previous_(RAND_get_rand_method()), failing_(*previous_)
   {
      failing_.bytes = failSilently;
      failing_.pseudorand = failSilently;
      RAND_set_rand_method(&failing_);
   }
   ~SilentlyFailingRandomBytes() { RAND_set_rand_method(previous_); }
   SilentlyFailingRandomBytes(const SilentlyFailingRandomBytes&) = delete;
   SilentlyFailingRandomBytes& operator=(const SilentlyFailingRandomBytes&) = delete;

private:
   const RAND_METHOD* previous_;
   RAND_METHOD failing_;
};

TEST(CryptoTest, AFailureWithoutAQueuedErrorIs129AndAWarning)
{
   const std::string message = "lastCrytpoError called with no pending error";
   const auto log = testing::captureLog();
   std::vector<unsigned char> bytes = {1, 2, 3};
   Error error;
   {
      const SilentlyFailingRandomBytes failing;
      ERR_clear_error();
      error = random(16, &bytes);
   }

   EXPECT_EQ(129, error.getCode()) << error.asString();
   EXPECT_EQ("system", error.getName());
   EXPECT_EQ(message, error.getProperty("description"));
   EXPECT_NE(std::string::npos, error.getLocation().getFunction().find("random")) << error.asString();
   EXPECT_EQ((std::vector<unsigned char>{1, 2, 3}), bytes);

   const std::vector<std::string> lines = log->lines();
   ASSERT_EQ(1u, lines.size());
   const std::string line = testing::withoutTimestamp(lines[0]);
   EXPECT_NE(std::string::npos, line.find("] WARNING " + message + "; LOGGED FROM: ")) << line;
   EXPECT_NE(std::string::npos, line.find("lastCryptoError")) << line;

   // With the method back, random bytes come again.
   ASSERT_FALSE(random(16, &bytes));
   EXPECT_EQ(16u, bytes.size());
}

} // namespace
} // namespace velorin::core::system::crypto
