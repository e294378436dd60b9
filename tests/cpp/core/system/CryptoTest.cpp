// CryptoTest.cpp: digests, HMAC and AES against the published test vectors, base64,
// RSA key pairs and signatures, and what bad input gives.
#include <core/system/Crypto.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/algorithm/hex.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <shared_core/FilePath.hpp>

#include "ScratchFolder.hpp"
#include "support/TestPlatform.hpp"

namespace velorin::core::system::crypto {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string& hex)
{
   Bytes bytes;
   boost::algorithm::unhex(hex, std::back_inserter(bytes));
   return bytes;
}

std::string lowerHex(const Bytes& bytes)
{
   std::string hex;
   boost::algorithm::hex_lower(bytes.begin(), bytes.end(), std::back_inserter(hex));
   return hex;
}

std::string lowerHex(const std::string& bytes)
{
   return lowerHex(Bytes(bytes.begin(), bytes.end()));
}

void expectSystemError(const Error& error, int code, const std::string& context)
{
   EXPECT_EQ(code, error.getCode()) << context << ": " << error.asString();
   EXPECT_EQ("system", error.getName()) << context;
   EXPECT_FALSE(error.getProperty("description").empty()) << context;
}

// RFC 4231, test cases 1 to 4, 6 and 7 (case 5 truncates the output).
TEST(CryptoTest, HmacSha256MatchesTheRfcVectors)
{
   const struct
   {
      Bytes key;
      std::string data;
      const char* hmac;
   } vectors[] = {
      {Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Bytes(20, 0xaa), std::string(50, '\xdd'), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Bytes(131, 0xaa),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
       "be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      // The empty key is a key like any other.
      {Bytes(), "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
   };
   for (const auto& v : vectors)
   {
      Bytes fromBytes;
      ASSERT_FALSE(HMAC_SHA2(v.data, v.key, &fromBytes)) << v.data;
      EXPECT_EQ(v.hmac, lowerHex(fromBytes)) << v.data;

      Bytes fromText;
      ASSERT_FALSE(HMAC_SHA2(v.data, std::string(v.key.begin(), v.key.end()), &fromText)) << v.data;
      EXPECT_EQ(fromBytes, fromText) << v.data;
   }
}

TEST(CryptoTest, Sha256MatchesTheFipsVectors)
{
   const struct
   {
      std::string message;
      const char* digest;
   } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
   };
   for (const auto& c : cases)
   {
      std::string hash;
      ASSERT_FALSE(sha256(c.message, &hash)) << c.message.size();
      EXPECT_EQ(c.digest, lowerHex(hash)) << c.message.size();
   }
}

// The CBC-AES128 example of NIST SP 800-38A. The library always pads, so the first n
// blocks of plain text give the first n blocks of the example and one padding block.
TEST(CryptoTest, AesCbcMatchesTheNistVectors)
{
   const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
   const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
   const Bytes plain = fromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
   const Bytes cipher = fromHex(
      "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");

   for (std::size_t blocks = 1; blocks <= 4; ++blocks)
   {
      const Bytes data(plain.begin(), plain.begin() + 16 * blocks);
      Bytes encrypted;
      ASSERT_FALSE(aesEncrypt(data, key, iv, &encrypted)) << blocks;
      ASSERT_EQ(16 * (blocks + 1), encrypted.size()) << blocks;
      EXPECT_TRUE(std::equal(cipher.begin(), cipher.begin() + 16 * blocks, encrypted.begin())) << blocks;

      Bytes decrypted;
      ASSERT_FALSE(aesDecrypt(encrypted, key, iv, &decrypted)) << blocks;
      EXPECT_EQ(data, decrypted) << blocks;
   }

   // Without its padding block the example's cipher text ends in a block whose last
   // byte, 0x10, claims a whole block of padding that is not there.
   Bytes decrypted{1, 2, 3};
   expectSystemError(aesDecrypt(cipher, key, iv, &decrypted), 104, "unpadded");
   EXPECT_EQ((Bytes{1, 2, 3}), decrypted);
}

TEST(CryptoTest, AesPadsToTheNextWholeBlock)
{
   const Bytes key(16, 0x42);
   const Bytes iv(16, 0x24);
   for (std::size_t size : {0, 1, 15, 16, 17, 1000})
   {
      const Bytes data(size, 0x5a);
      Bytes encrypted;
      ASSERT_FALSE(aesEncrypt(data, key, iv, &encrypted)) << size;
      EXPECT_EQ((size / 16 + 1) * 16, encrypted.size()) << size;
      Bytes decrypted;
      ASSERT_FALSE(aesDecrypt(encrypted, key, iv, &decrypted)) << size;
      EXPECT_EQ(data, decrypted) << size;
   }

   // Only the first 16 bytes of a longer key and IV take part.
   Bytes shortKeyed;
   Bytes longKeyed;
   ASSERT_FALSE(aesEncrypt(Bytes(40, 1), key, iv, &shortKeyed));
   Bytes longKey = key;
   longKey.resize(32, 0xff);
   Bytes longIv = iv;
   longIv.resize(256, 0xee);
   ASSERT_FALSE(aesEncrypt(Bytes(40, 1), longKey, longIv, &longKeyed));
   EXPECT_EQ(shortKeyed, longKeyed);
}

TEST(CryptoTest, AesRefusesAKeyOrIvShorterThan16Bytes)
{
   const Bytes good(16, 7);
   const struct
   {
      Bytes key;
      Bytes iv;
      const char* name;
   } cases[] = {
      {Bytes(), good, "no key"},
      {Bytes(15, 7), good, "15-byte key"},
      {good, Bytes(), "no IV"},
      {good, Bytes(15, 7), "15-byte IV"},
   };
   for (const auto& c : cases)
   {
      Bytes out{9};
      expectSystemError(aesEncrypt(Bytes(32, 1), c.key, c.iv, &out), 22, c.name);
      expectSystemError(aesDecrypt(Bytes(32, 1), c.key, c.iv, &out), 22, c.name);
      EXPECT_EQ(Bytes{9}, out) << c.name;
   }
}

TEST(CryptoTest, AesDecryptionOfDamagedInputFailsWithOpenSslsText)
{
   const Bytes key(16, 0x11);
   const Bytes iv(16, 0x22);
   Bytes encrypted;
   ASSERT_FALSE(aesEncrypt(Bytes(40, 0x33), key, iv, &encrypted));

   const struct
   {
      Bytes data;
      Bytes key;
      const char* name;
   } cases[] = {
      {Bytes(), key, "empty"},
      {Bytes(encrypted.begin(), encrypted.end() - 1), key, "one byte short"},
      {Bytes(encrypted.begin(), encrypted.begin() + 15), key, "less than a block"},
      {encrypted, Bytes(16, 0x12), "wrong key"},
   };
   for (const auto& c : cases)
   {
      Bytes decrypted;
      const Error error = aesDecrypt(c.data, c.key, iv, &decrypted);
      expectSystemError(error, 104, c.name);
      EXPECT_TRUE(boost::starts_with(error.getProperty("description"), "error:")) << c.name;
      EXPECT_NE(std::string::npos, error.getLocation().getFunction().find("crypto::aesDecrypt(")) << c.name;
      EXPECT_TRUE(decrypted.empty()) << c.name;
   }

   // A wrong IV garbles only the first block.
   Bytes garbled;
   ASSERT_FALSE(aesDecrypt(encrypted, key, Bytes(16, 0x23), &garbled));
   ASSERT_EQ(40u, garbled.size());
   EXPECT_NE(Bytes(16, 0x33), Bytes(garbled.begin(), garbled.begin() + 16));
   EXPECT_EQ(Bytes(24, 0x33), Bytes(garbled.begin() + 16, garbled.end()));
}

TEST(CryptoTest, TransportEncryptionRoundTrips)
{
   const std::string key = "0123456789abcdef";
   for (const std::string& input : {std::string(), std::string("secret"), std::string(5000, '\0')})
   {
      std::string ivText = "old";
      std::string encryptedText = "old";
      ASSERT_FALSE(encryptDataAndBase64Encode(input, key, &ivText, &encryptedText)) << input.size();
      EXPECT_EQ(344u, ivText.size());
      EXPECT_EQ(4 * ((input.size() / 16 + 1) * 16 + 2) / 3, encryptedText.size());

      std::string decrypted = "kept:";
      ASSERT_FALSE(base64DecodeAndDecrypt(encryptedText, key, ivText, &decrypted)) << input.size();
      EXPECT_EQ("kept:" + input, decrypted);
   }

   // Two encryptions of one text differ by their random IVs.
   std::string iv1, iv2, encrypted1, encrypted2;
   ASSERT_FALSE(encryptDataAndBase64Encode("same", key, &iv1, &encrypted1));
   ASSERT_FALSE(encryptDataAndBase64Encode("same", key, &iv2, &encrypted2));
   EXPECT_NE(iv1, iv2);
   EXPECT_NE(encrypted1, encrypted2);
}

TEST(CryptoTest, TransportDecryptionOfBadInputFails)
{
   const std::string key = "0123456789abcdef";
   std::string ivText;
   std::string encryptedText;
   ASSERT_FALSE(encryptDataAndBase64Encode("some plain text", key, &ivText, &encryptedText));

   const struct
   {
      std::string encryptedText;
      std::string key;
      std::string ivText;
      int code;
      const char* name;
   } cases[] = {
      {encryptedText, "short key", ivText, 22, "short key"},
      {encryptedText, key, "", 22, "no IV"},
      {encryptedText, key, "!!!!not base64!!!!", 22, "malformed IV"},
      {encryptedText, key, ivText.substr(0, 20), 22, "IV of 15 bytes"},
      {"", key, ivText, 104, "no cipher text"},
      {encryptedText.substr(0, 20), key, ivText, 104, "truncated cipher text"},
      {"%%%%", key, ivText, 104, "malformed cipher text"},
   };
   for (const auto& c : cases)
   {
      std::string decrypted = "kept";
      expectSystemError(base64DecodeAndDecrypt(c.encryptedText, c.key, c.ivText, &decrypted), c.code, c.name);
      EXPECT_EQ("kept", decrypted) << c.name;
   }
}

// RFC 4648's examples, on one line however long.
TEST(CryptoTest, Base64MatchesTheRfcExamples)
{
   const struct
   {
      std::string bytes;
      const char* text;
   } cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
   };
   for (const auto& c : cases)
   {
      const Bytes bytes(c.bytes.begin(), c.bytes.end());
      std::string fromVector = "old";
      ASSERT_FALSE(base64Encode(bytes, &fromVector)) << c.text;
      EXPECT_EQ(c.text, fromVector);
      std::string fromPointer = "old";
      ASSERT_FALSE(base64Encode(bytes.data(), static_cast<int>(bytes.size()), &fromPointer)) << c.text;
      EXPECT_EQ(c.text, fromPointer);

      Bytes decoded{1};
      ASSERT_FALSE(base64Decode(c.text, &decoded)) << c.text;
      EXPECT_EQ(bytes, decoded) << c.text;
   }

   Bytes large(1024 * 1024 + 1);
   for (std::size_t i = 0; i < large.size(); ++i)
      large[i] = static_cast<unsigned char>(i * 7 + i / 251);
   std::string text;
   ASSERT_FALSE(base64Encode(large, &text));
   EXPECT_EQ(4 * ((large.size() + 2) / 3), text.size());
   EXPECT_EQ(std::string::npos, text.find_first_of("\r\n"));
   Bytes decoded;
   ASSERT_FALSE(base64Decode(text, &decoded));
   EXPECT_EQ(large, decoded);
}

// Malformed text is not reported: it yields the bytes of its valid prefix (whole
// groups, of which only the last may end in "=" or "=="), and never a byte more.
TEST(CryptoTest, Base64DecodingOfMalformedTextYieldsItsValidPrefix)
{
   const struct
   {
      std::string text;
      std::string bytes;
   } cases[] = {
      {"====", ""},
      {"YQ==YQ==", "a"},
      {"aGVs=bG8gd29ybGQh", "hel"},
      {"Zg==Zg==", "f"},
      {"Zm8=Zm9v", "fo"},
      {"Zm9vYmFy====", "foobar"},
      {"Zm9vYmE=x", "fooba"},
      {"Zm9v=", "foo"},
      {"Zm9vY===", "foo"},
      {"Zm9vYmFy=", "foobar"},
      {"Zm=v", ""},
      {"=Zm9", ""},
      {"Z", ""},
      {"Zg=", ""},
      {"Zm9", ""},
      {"Zm9vYmF", "foo"},
      {"!!!!", ""},
      {"Zm9v YmFy", "foo"},
      {"Zm9v\nYmFy", "foo"},
      {"Zm9v-_Fy", "foo"},
      {"\xff\xfe\x80", ""},
      {std::string("Zm\0v", 4), ""},
      {std::string("Zm9v\0\0\0\0", 8), "foo"},
   };
   for (const auto& c : cases)
   {
      Bytes decoded{1};
      ASSERT_FALSE(base64Decode(c.text, &decoded)) << c.text;
      EXPECT_EQ(c.bytes, std::string(decoded.begin(), decoded.end())) << c.text;
   }
}

// What the encoder wrote decodes to the bytes it was given, whatever follows it.
TEST(CryptoTest, Base64RoundTripsAreUnchangedByTextAfterTheEnd)
{
   for (std::size_t size = 0; size <= 64; ++size)
   {
      Bytes bytes(size);
      for (std::size_t i = 0; i < size; ++i)
         bytes[i] = static_cast<unsigned char>(0xff - 37 * i);
      std::string text;
      ASSERT_FALSE(base64Encode(bytes, &text)) << size;
      Bytes decoded;
      ASSERT_FALSE(base64Decode(text, &decoded)) << size;
      EXPECT_EQ(bytes, decoded) << size;

      // Only a text that ends in padding is known to be finished.
      if (size % 3 == 0)
         continue;
      for (const char* after : {"=", "==", "====", "YQ==", "AAAA", "!"})
      {
         ASSERT_FALSE(base64Decode(text + after, &decoded)) << size << after;
         EXPECT_EQ(bytes, decoded) << size << after;
      }
   }
}

TEST(CryptoTest, Base64EncodingRefusesANegativeLength)
{
   const unsigned char byte = 0;
   std::string text = "kept";
   expectSystemError(base64Encode(&byte, -1, &text), 22, "negative length");
   expectSystemError(base64Encode(nullptr, 3, &text), 22, "no bytes");
   EXPECT_EQ("kept", text);
   ASSERT_FALSE(base64Encode(nullptr, 0, &text));
   EXPECT_EQ("", text);
}

TEST(CryptoTest, RandomGivesTheLengthAskedFor)
{
   for (unsigned int length : {0u, 1u, 16u, 4096u})
   {
      Bytes first{1};
      Bytes second;
      ASSERT_FALSE(random(length, &first)) << length;
      ASSERT_FALSE(random(length, &second)) << length;
      EXPECT_EQ(length, first.size());
      if (length >= 16)
      {
         EXPECT_NE(first, second) << length;
      }
   }
}

class RsaKeyPairTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { ASSERT_FALSE(generateRsaKeyPair(&publicKey_, &privateKey_)); }

   static std::string publicKey_;
   static std::string privateKey_;
};

std::string RsaKeyPairTest::publicKey_;
std::string RsaKeyPairTest::privateKey_;

TEST_F(RsaKeyPairTest, KeysArePemAndSignaturesVerify)
{
   EXPECT_TRUE(boost::starts_with(publicKey_, "-----BEGIN PUBLIC KEY-----\n")) << publicKey_;
   EXPECT_TRUE(boost::ends_with(publicKey_, "-----END PUBLIC KEY-----\n"));
   EXPECT_TRUE(boost::starts_with(privateKey_, "-----BEGIN PRIVATE KEY-----\n"));

   for (const std::string& message : {std::string(), std::string("message"), std::string(100000, 'm')})
   {
      std::string signature = "old";
      ASSERT_FALSE(rsaSign(message, privateKey_, &signature)) << message.size();
      EXPECT_EQ(256u, signature.size());
      EXPECT_FALSE(rsaVerify(message, signature, publicKey_)) << message.size();

      // PKCS#1 v1.5 signatures depend on nothing but the key and the message.
      std::string again;
      ASSERT_FALSE(rsaSign(message, privateKey_, &again));
      EXPECT_EQ(signature, again);
   }

   std::string otherPublic, otherPrivate;
   ASSERT_FALSE(generateRsaKeyPair(&otherPublic, &otherPrivate));
   EXPECT_NE(publicKey_, otherPublic);
   std::string signature;
   ASSERT_FALSE(rsaSign("message", privateKey_, &signature));
   expectSystemError(rsaVerify("message", signature, otherPublic), 104, "other key");
}

TEST_F(RsaKeyPairTest, BadSignaturesFailWithOpenSslsText)
{
   std::string signature;
   ASSERT_FALSE(rsaSign("message", privateKey_, &signature));
   std::string flipped = signature;
   flipped[100] = static_cast<char>(flipped[100] ^ 1);

   const struct
   {
      std::string message;
      std::string signature;
      const char* name;
   } cases[] = {
      {"Message", signature, "changed message"},
      {"message", flipped, "changed signature"},
      {"message", signature.substr(1), "255 bytes"},
      {"message", signature + '\0', "257 bytes"},
      {"message", "", "empty"},
      {"message", std::string(256, '\0'), "zeros"},
      {"message", std::string(256, '\xff'), "above the modulus"},
   };
   for (const auto& c : cases)
      expectSystemError(rsaVerify(c.message, c.signature, publicKey_), 104, c.name);
}

// An EC key, which is a key but not an RSA one.
const char* const kEcPrivateKey =
   "-----BEGIN PRIVATE KEY-----\n"
   "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgOSiFvSq1j02PWAv3\n"
   "qAju9tu+3EsqI+MIfvWvQiGoRVOhRANCAAQZ64bmTqe9321BHeCh0o/ljX9CNJ2t\n"
   "sAe6pb4cXKn55YtOT1dyBOwp2wFbDFVUBwHzwyraFJqDmnvsDUVhK5Nl\n"
   "-----END PRIVATE KEY-----\n";

// The private key again, encrypted with a pass phrase.
std::string encryptedPem(const std::string& privateKey)
{
   BIO* source = BIO_new_mem_buf(privateKey.data(), static_cast<int>(privateKey.size()));
   EVP_PKEY* key = PEM_read_bio_PrivateKey(source, nullptr, nullptr, nullptr);
   BIO* sink = BIO_new(BIO_s_mem());
   char passPhrase[] = "pass phrase";
   PEM_write_bio_PKCS8PrivateKey(sink, key, EVP_aes_128_cbc(), passPhrase, sizeof passPhrase - 1, nullptr, nullptr);
   char* data = nullptr;
   const long size = BIO_get_mem_data(sink, &data);
   std::string pem(data, static_cast<std::size_t>(size));
   BIO_free(sink);
   EVP_PKEY_free(key);
   BIO_free(source);
   return pem;
}

TEST_F(RsaKeyPairTest, TextThatIsNotAKeyOfTheRightFormFailsWith12)
{
   const std::string encrypted = encryptedPem(privateKey_);
   ASSERT_TRUE(boost::starts_with(encrypted, "-----BEGIN ENCRYPTED PRIVATE KEY-----")) << encrypted;
   const struct
   {
      std::string pem;
      const char* name;
   } notPrivateKeys[] = {
      {"", "empty"},
      {"not a key", "text"},
      {publicKey_, "public key"},
      {privateKey_.substr(0, privateKey_.size() / 2), "truncated"},
      {kEcPrivateKey, "EC key"},
      {encrypted, "encrypted"},
   };
   for (const auto& c : notPrivateKeys)
   {
      std::string signature = "kept";
      const Error error = rsaSign("message", c.pem, &signature);
      EXPECT_EQ(12, error.getCode()) << c.name << ": " << error.asString();
      EXPECT_EQ("kept", signature) << c.name;
      EXPECT_EQ(0u, ERR_peek_error()) << c.name;
   }

   std::string signature;
   ASSERT_FALSE(rsaSign("message", privateKey_, &signature));
   const struct
   {
      std::string pem;
      const char* name;
   } notPublicKeys[] = {
      {"", "empty"},
      {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "damaged"},
      {privateKey_, "private key"},
      {kEcPrivateKey, "EC key"},
   };
   for (const auto& c : notPublicKeys)
   {
      EXPECT_EQ(12, rsaVerify("message", signature, c.pem).getCode()) << c.name;
      EXPECT_EQ(0u, ERR_peek_error()) << c.name;
   }
}

// A failure reports its own cause, not an entry that was queued before the call, and
// no call leaves an entry behind for the next.
TEST(CryptoTest, EachCallReportsItsOwnFailure)
{
   ERR_raise(ERR_LIB_USER, 1);
   Bytes decrypted;
   const Error truncated = aesDecrypt(Bytes(15, 0), Bytes(16, 0), Bytes(16, 0), &decrypted);
   EXPECT_TRUE(boost::ends_with(truncated.getProperty("description"), "wrong final block length"))
      << truncated.asString();
   EXPECT_EQ(0u, ERR_peek_error());

   ERR_raise(ERR_LIB_USER, 1);
   std::string signature;
   EXPECT_EQ(12, rsaSign("message", "not a key", &signature).getCode());
   EXPECT_EQ(0u, ERR_peek_error());
   const Error badDecrypt = aesDecrypt(Bytes(16, 0), Bytes(16, 0), Bytes(16, 0), &decrypted);
   EXPECT_TRUE(boost::ends_with(badDecrypt.getProperty("description"), "bad decrypt")) << badDecrypt.asString();
}

std::string fileContent(const boost::filesystem::path& path)
{
   std::ifstream stream(path.string(), std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Every entry below the folder with what a file holds, so that a leftover file shows.
std::map<std::string, std::string> folderContent(const boost::filesystem::path& folder)
{
   std::map<std::string, std::string> content;
   for (boost::filesystem::recursive_directory_iterator it(folder), end; it != end; ++it)
   {
      const std::string name = it->path().lexically_relative(folder).generic_string();
      content[name] = boost::filesystem::is_directory(it->path()) ? "<folder>" : fileContent(it->path());
   }
   return content;
}

// A pair that is already there stays as it was, byte for byte, unless both new files
// are whole; then both are replaced and nothing else is left beside them.
TEST(CryptoTest, KeyFilesReplaceAPairWholeOrNotAtAll)
{
   const struct
   {
      const char* name;
      std::string publicName;  // below the folder, or absolute
      std::string privateName;
      long fileSizeLimit;      // -1: none
      int code;                // the cause of the call's 12; 0 for success
   } cases[] = {
      {"both written", "public.pem", "private.pem", -1, 0},
      {"new files", "new-public.pem", "new-private.pem", -1, 0},
      {"folder as private path", "public.pem", "folder", -1, 5},
      {"folder as public path", "folder", "private.pem", -1, 5},
      {"missing folder for the public path", "missing/public.pem", "private.pem", -1, 3},
      {"missing folder for the private path", "public.pem", "missing/private.pem", -1, 3},
      {"device as private path", "public.pem", testing::fullDevice(), -1, 1920},
      {"no file may grow", "public.pem", "private.pem", 0, 5},
      {"room for the public key only", "public.pem", "private.pem", 1000, 5},
   };
   for (const auto& c : cases)
   {
      // Windows has no device that refuses every write, and limits no file's size.
      if (c.privateName.empty() || (c.fileSizeLimit >= 0 && !testing::FileSizeLimit::available()))
         continue;
      const testing::ScratchFolder folder("crypto-keys-%%%%-%%%%");
      std::ofstream(folder / "public.pem") << "old public";
      std::ofstream(folder / "private.pem") << "old private";
      boost::filesystem::create_directory(folder / "folder");
      const std::map<std::string, std::string> before = folderContent(folder);
      const auto pathOf = [&](const std::string& name) {
         return name[0] == '/' ? FilePath(name) : FilePath((folder / name).string());
      };

      Error error;
      {
         std::unique_ptr<testing::FileSizeLimit> limit;
         if (c.fileSizeLimit >= 0)
            limit = std::make_unique<testing::FileSizeLimit>(static_cast<std::uint64_t>(c.fileSizeLimit));
         error = generateRsaKeyFiles(pathOf(c.publicName), pathOf(c.privateName));
      }
      EXPECT_EQ(0u, ERR_peek_error()) << c.name;
      if (c.code != 0)
      {
         EXPECT_EQ(12, error.getCode()) << c.name << ": " << error.asString();
         EXPECT_EQ("system", error.getName()) << c.name;
         EXPECT_EQ(c.code, error.getCause().getCode()) << c.name << ": " << error.asString();
         EXPECT_EQ(before, folderContent(folder)) << c.name;
         continue;
      }

      ASSERT_FALSE(error) << c.name << ": " << error.asString();
      std::map<std::string, std::string> after = folderContent(folder);
      const std::string publicKey = after[c.publicName];
      const std::string privateKey = after[c.privateName];
      EXPECT_TRUE(boost::starts_with(publicKey, "-----BEGIN PUBLIC KEY-----")) << c.name;
      EXPECT_TRUE(boost::starts_with(privateKey, "-----BEGIN PRIVATE KEY-----")) << c.name;
      std::string signature;
      ASSERT_FALSE(rsaSign("message", privateKey, &signature)) << c.name;
      EXPECT_FALSE(rsaVerify("message", signature, publicKey)) << c.name;
      if (testing::filesHaveModes())
      {
         EXPECT_EQ(boost::filesystem::owner_read | boost::filesystem::owner_write,
                   boost::filesystem::status(folder / c.privateName).permissions())
            << c.name;
      }
      after.erase(c.publicName);
      after.erase(c.privateName);
      std::map<std::string, std::string> untouched = before;
      untouched.erase(c.publicName);
      untouched.erase(c.privateName);
      EXPECT_EQ(untouched, after) << c.name;
   }
}

// The private key is for its owner alone, however open the file it replaces was: on
// Windows a list of its own lets in no one but the user (and SYSTEM and the
// Administrators), whatever the folder's rules; elsewhere the mode is 0600.
TEST(CryptoTest, ThePrivateKeyFileIsForItsOwnerOnly)
{
   const testing::ScratchFolder folder("crypto-owner-%%%%-%%%%");
   std::ofstream(folder / "private.pem") << "old private";
   const boost::filesystem::path privateKey = folder / "private.pem";
   ASSERT_FALSE(generateRsaKeyFiles(FilePath((folder / "public.pem").string()), FilePath(privateKey.string())));
   EXPECT_EQ("", testing::othersWhoMayReach(privateKey.string()));
}

// The process-wide key is made in a test program of its own; this one never makes it.
TEST(CryptoTest, WithoutTheProcessKeyDecryptionFailsAndTheTextsAreEmpty)
{
   std::string exponent = "old";
   std::string modulus = "old";
   rsaPublicKey(&exponent, &modulus);
   EXPECT_EQ("", exponent);
   EXPECT_EQ("", modulus);

   std::string plain = "kept";
   expectSystemError(rsaPrivateDecrypt(std::string(344, 'A'), &plain), 22, "no key");
   EXPECT_EQ("kept", plain);
}

} // namespace
} // namespace velorin::core::system::crypto
