// What a generated request is, and how generating fails.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include "https_fixture.hpp"
#include "openssl_fault.hpp"

namespace {

using records::csr_record;
using records::key_object;
using records::request_object;
using records::rsa_key;
using records::subject_fields;
using records::text_field;
using ::testing::Test;

const std::vector<int32_t> none;
const std::vector<int32_t> bad_key = {CFG_MESSAGE_BAD_KEY};
const std::vector<int32_t> generate_failed = {CFG_MESSAGE_CSR_GENERATE_FAILED};

class CsrGenerate : public records::HttpsTest {
 protected:
  // Generates with a key that is there already; the request must parse and verify.
  request_object generated(cfg_csr *csr, const std::string &key = rsa_key(1024)) {
    EXPECT_EQ(1, cfg_csr_set_private_key(csr, key.c_str()));
    EXPECT_EQ(1, cfg_csr_generate(csr));
    EXPECT_EQ(none, messages());
    request_object request = records::request_from(cfg_csr_get_csr(csr));
    EXPECT_NE(nullptr, request);
    EXPECT_EQ(1, X509_REQ_verify(request.get(), records::key_from(key).get()));
    return request;
  }

  // Generating fails with one message and changes nothing.
  void expect_failure(cfg_csr *csr, const std::vector<int32_t> &expected) {
    std::vector<std::string> before;
    for (const text_field &field : records::text_fields())
      before.emplace_back(field.get(csr) != nullptr ? field.get(csr) : "NULL");
    EXPECT_EQ(0, cfg_csr_generate(csr));
    EXPECT_EQ(expected, messages());
    std::size_t i = 0;
    for (const text_field &field : records::text_fields())
      EXPECT_EQ(before[i++], field.get(csr) != nullptr ? field.get(csr) : "NULL") << field.key;
    EXPECT_EQ(0UL, ERR_peek_error());
    cfg_abandon(store);
  }
};

std::string text_of(const ASN1_STRING *data) {
  return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)),
                     static_cast<std::size_t>(ASN1_STRING_length(data)));
}

std::vector<std::string> entries_of(const X509_NAME *name) {
  std::vector<std::string> entries;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
    const char *type = OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)));
    entries.push_back(std::string(type) + "=" + text_of(X509_NAME_ENTRY_get_data(entry)));
  }
  return entries;
}

TEST_F(CsrGenerate, WithoutKeyMakesAnRsaKeyOfTheKeyLength) {
  for (const int32_t bits : {512, 1024, 2048}) {
    const csr_record csr = filled();
    EXPECT_EQ(1, cfg_csr_set_key_length(csr.get(), bits));
    ASSERT_EQ(1, cfg_csr_generate(csr.get()));
    EXPECT_EQ(none, messages());
    const std::string pem = cfg_csr_get_private_key(csr.get());
    EXPECT_EQ(0U, pem.find("-----BEGIN PRIVATE KEY-----\n"));
    const key_object key = records::key_from(pem);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(key.get()));
    EXPECT_EQ(bits, EVP_PKEY_get_bits(key.get()));
    BIGNUM *exponent = nullptr;
    EXPECT_EQ(1, EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &exponent));
    EXPECT_EQ(1, BN_is_word(exponent, 65537));
    BN_free(exponent);
    const request_object request = records::request_from(cfg_csr_get_csr(csr.get()));
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(1, X509_REQ_verify(request.get(), key.get()));
    EXPECT_EQ(bits, cfg_csr_get_key_length(csr.get()));
  }
}

TEST_F(CsrGenerate, WithAKeyUsesItAndLeavesIt) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_private_key(csr.get(), rsa_key(2048).c_str()));
  const char *key = cfg_csr_get_private_key(csr.get());
  const request_object request = generated(csr.get(), rsa_key(2048));
  EXPECT_STREQ(rsa_key(2048).c_str(), key);
  EXPECT_STREQ(rsa_key(2048).c_str(), cfg_csr_get_private_key(csr.get()));
  EXPECT_EQ(1, EVP_PKEY_eq(X509_REQ_get0_pubkey(request.get()), records::key_from(rsa_key(2048)).get()));
  EXPECT_EQ(1024, cfg_csr_get_key_length(csr.get())) << "the key length is that of keys to be generated";
}

TEST_F(CsrGenerate, ASuppliedKeyIsLeftToTheLetter) {
  const std::string key = "a note of whoever made it\n" + rsa_key(1024) + "\n";
  const csr_record csr = filled();
  generated(csr.get(), key);
  EXPECT_STREQ(key.c_str(), cfg_csr_get_private_key(csr.get()));
}

TEST_F(CsrGenerate, WithAKeyNeedsNoKeyLength) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_key_length(csr.get(), 0));
  generated(csr.get());
}

TEST_F(CsrGenerate, WithAnEllipticKeyWorks) {
  const csr_record csr = filled();
  generated(csr.get(), records::pem_of(EVP_EC_gen("P-256")));
}

TEST_F(CsrGenerate, TwiceMakesTwoRequestsForOneKey) {
  const csr_record csr = filled();
  ASSERT_EQ(1, cfg_csr_generate(csr.get()));
  const char *first = cfg_csr_get_csr(csr.get());
  const std::string request = first, key = cfg_csr_get_private_key(csr.get());
  EXPECT_EQ(1, cfg_csr_set_common_name(csr.get(), "other.example"));
  ASSERT_EQ(1, cfg_csr_generate(csr.get()));
  EXPECT_EQ(key, cfg_csr_get_private_key(csr.get()));
  EXPECT_NE(request, cfg_csr_get_csr(csr.get()));
  EXPECT_EQ(request, first) << "what a getter answered stays good";
}

TEST_F(CsrGenerate, SavesNothing) {
  ASSERT_EQ(1, cfg_csr_generate(filled().get()));
  EXPECT_EQ(std::vector<std::string>{}, changes());
}

TEST_F(CsrGenerate, WorksWithoutHandle) {
  const csr_record with = filled(), without(cfg_new_https_csr(nullptr));
  for (const text_field &field : subject_fields)
    EXPECT_EQ(1, field.set(without.get(), field.get(with.get())));
  EXPECT_EQ(0, cfg_csr_generate(without.get()));
  EXPECT_EQ(1, cfg_csr_set_key_length(without.get(), 1024));
  EXPECT_EQ(1, cfg_csr_generate(without.get()));
}

TEST_F(CsrGenerate, TheSubjectListsItsSevenEntriesInTheirOrder) {
  const csr_record csr = filled();
  const request_object request = generated(csr.get());
  const std::vector<std::string> expected = {
      "C=NZ",          "emailAddress=ops@example.com", "CN=appliance.example", "O=Example Ltd",
      "OU=Operations", "ST=Te Whanganui-a-Tara",       "L=Wellington"};
  EXPECT_EQ(expected, entries_of(X509_REQ_get_subject_name(request.get())));
  EXPECT_EQ(0, X509_REQ_get_version(request.get()));
}

TEST_F(CsrGenerate, AsksForExactlyTheCriticalKeyUsageAndTheNetscapeType) {
  const csr_record csr = filled();
  const request_object request = generated(csr.get());
  STACK_OF(X509_EXTENSION) *extensions = X509_REQ_get_extensions(request.get());
  ASSERT_EQ(2, sk_X509_EXTENSION_num(extensions));
  const struct {
    int nid, critical;
    unsigned char bits;
  } expected[] = {{NID_key_usage, 1, KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT},
                  {NID_netscape_cert_type, 0, NS_SSL_CLIENT | NS_SMIME}};
  for (int i = 0; i < 2; ++i) {
    X509_EXTENSION *extension = sk_X509_EXTENSION_value(extensions, i);
    EXPECT_EQ(expected[i].nid, OBJ_obj2nid(X509_EXTENSION_get_object(extension)));
    EXPECT_EQ(expected[i].critical, X509_EXTENSION_get_critical(extension));
    auto *bits = static_cast<ASN1_BIT_STRING *>(X509V3_EXT_d2i(extension));
    EXPECT_EQ(std::string(1, static_cast<char>(expected[i].bits)), text_of(bits));
    ASN1_BIT_STRING_free(bits);
  }
  sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
}

TEST_F(CsrGenerate, AChallengePasswordBecomesAnAttribute) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_challenge_password(csr.get(), "let me revoke"));
  const request_object request = generated(csr.get());
  const int at = X509_REQ_get_attr_by_NID(request.get(), NID_pkcs9_challengePassword, -1);
  ASSERT_LE(0, at);
  EXPECT_EQ(2, X509_REQ_get_attr_count(request.get())) << "it, and the list of extensions";
  ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(X509_REQ_get_attr(request.get(), at), 0);
  EXPECT_EQ("let me revoke", text_of(value->value.asn1_string));
}

TEST_F(CsrGenerate, WithoutChallengePasswordThereIsNoSuchAttribute) {
  const csr_record csr = filled();
  const request_object request = generated(csr.get());
  EXPECT_EQ(-1, X509_REQ_get_attr_by_NID(request.get(), NID_pkcs9_challengePassword, -1));
  EXPECT_EQ(1, X509_REQ_get_attr_count(request.get()));
}

TEST_F(CsrGenerate, SignsWithTheDigestOfTheBuild) {
  const csr_record csr = filled();
  const request_object request = generated(csr.get());
  int digest = NID_undef;
  EXPECT_EQ(1, OBJ_find_sigid_algs(X509_REQ_get_signature_nid(request.get()), &digest, nullptr));
  EXPECT_EQ(EVP_MD_get_type(EVP_get_digestbyname(TW_CSR_DIGEST)), digest);
}

TEST_F(CsrGenerate, TheDigestIsSha1UnlessTheBuildSaysAnother) {
  if (std::string_view(TW_CSR_DIGEST) != "SHA1") GTEST_SKIP() << "built with TW_CSR_DIGEST=" TW_CSR_DIGEST;
  const csr_record csr = filled();
  EXPECT_EQ(NID_sha1WithRSAEncryption, X509_REQ_get_signature_nid(generated(csr.get()).get()));
}

TEST_F(CsrGenerate, TheOpensslProgramVerifiesAndReadsTheRequest) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_challenge_password(csr.get(), "let me revoke"));
  ASSERT_EQ(1, cfg_csr_generate(csr.get()));
  const std::string said =
      records::run_openssl({"req", "-verify", "-noout", "-text", "-nameopt", "sep_comma_plus_space", "-in",
                            file("csr", cfg_csr_get_csr(csr.get()))});
  for (const char *line :
       {"Certificate request self-signature verify OK\n", "Version: 1 (0x0)\n",
        "Subject: C=NZ, emailAddress=ops@example.com, CN=appliance.example, O=Example Ltd, OU=Operations, "
        "ST=Te Whanganui-a-Tara, L=Wellington\n",
        "Public-Key: (1024 bit)\n", "challengePassword        :let me revoke\n",
        "X509v3 Key Usage: critical\n                    Digital Signature, Key Encipherment\n",
        "Netscape Cert Type: \n                    SSL Client, S/MIME\n", "exit 0"})
    EXPECT_NE(std::string::npos, said.find(line)) << line << "\nnot in\n" << said;
  EXPECT_EQ("Key is valid\nexit 0", records::run_openssl({"pkey", "-check", "-noout", "-in",
                                                          file("key", cfg_csr_get_private_key(csr.get()))}));
}

TEST_F(CsrGenerate, EveryTextOfTheSubjectIsRequired) {
  for (const text_field &field : subject_fields) {
    const csr_record csr = filled();
    EXPECT_EQ(1, cfg_csr_set_csr(csr.get(), "an earlier request"));
    EXPECT_EQ(1, field.set(csr.get(), nullptr));
    expect_failure(csr.get(), generate_failed);
  }
}

TEST_F(CsrGenerate, ATextThatASubjectCannotHoldFails) {
  const struct {
    int (*set)(cfg_csr *, const char *);
    std::string longest;
  } limits[] = {
      {cfg_csr_set_common_name, std::string(64, 'x')},  {cfg_csr_set_org_unit, std::string(64, 'x')},
      {cfg_csr_set_organization, std::string(64, 'x')}, {cfg_csr_set_locality, std::string(128, 'x')},
      {cfg_csr_set_state, std::string(128, 'x')},       {cfg_csr_set_country, "XX"},
      {cfg_csr_set_email, std::string(128, 'x')}};
  for (const auto &limit : limits) {
    const csr_record csr = filled();
    EXPECT_EQ(1, limit.set(csr.get(), limit.longest.c_str()));
    generated(csr.get());
    EXPECT_EQ(1, limit.set(csr.get(), (limit.longest + "x").c_str()));
    expect_failure(csr.get(), generate_failed);
  }
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_country(csr.get(), "N"));
  expect_failure(csr.get(), generate_failed);
}

// At once: if any of these tried to make its key, this would be the longest test of all.
TEST_F(CsrGenerate, AKeyLengthThatNoKeyCanHaveFails) {
  for (const int32_t bits : {0, 1, -1, 511, 8193, 65536, 1 << 30, INT32_MIN, INT32_MAX}) {
    const csr_record csr = filled();
    EXPECT_EQ(1, cfg_csr_set_key_length(csr.get(), bits));
    expect_failure(csr.get(), generate_failed);
  }
}

TEST_F(CsrGenerate, AKeyThatCannotBeReadIsABadKey) {
  const std::string &good = rsa_key(1024);
  for (const std::string &pem :
       {std::string("no PEM"), good.substr(0, good.size() / 2),
        std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
        records::rsa_authority().certificate}) {
    const csr_record csr = filled();
    EXPECT_EQ(1, cfg_csr_set_csr(csr.get(), "an earlier request"));
    EXPECT_EQ(1, cfg_csr_set_private_key(csr.get(), pem.c_str()));
    expect_failure(csr.get(), bad_key);
  }
}

TEST_F(CsrGenerate, AKeyThatNeedsAPassPhraseIsABadKey) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_private_key(csr.get(), records::encrypted(rsa_key(1024)).c_str()));
  expect_failure(csr.get(), bad_key);
}

// A number of this many bits that ends with 1.
BIGNUM *number(int bits) {
  BIGNUM *made = BN_new();
  EXPECT_EQ(1, BN_rand(made, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD));
  return made;
}

// What looks like an RSA key, with a modulus of this many bits.
std::string fabricated_key(int bits) {
  const std::pair<const char *, BIGNUM *> parts[] = {
      {OSSL_PKEY_PARAM_RSA_N, number(bits)},
      {OSSL_PKEY_PARAM_RSA_E, number(17)},
      {OSSL_PKEY_PARAM_RSA_D, number(bits - 1)},
      {OSSL_PKEY_PARAM_RSA_FACTOR1, number(bits / 2)},
      {OSSL_PKEY_PARAM_RSA_FACTOR2, number(bits / 2)},
      {OSSL_PKEY_PARAM_RSA_EXPONENT1, number(bits / 2 - 1)},
      {OSSL_PKEY_PARAM_RSA_EXPONENT2, number(bits / 2 - 1)},
      {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, number(bits / 2 - 1)},
  };
  OSSL_PARAM_BLD *builder = OSSL_PARAM_BLD_new();
  for (const auto &[name, value] : parts) EXPECT_EQ(1, OSSL_PARAM_BLD_push_BN(builder, name, value));
  OSSL_PARAM *parameters = OSSL_PARAM_BLD_to_param(builder);
  EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY *key = nullptr;
  EXPECT_LT(0, EVP_PKEY_fromdata_init(context));
  EXPECT_LT(0, EVP_PKEY_fromdata(context, &key, EVP_PKEY_KEYPAIR, parameters));
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(parameters);
  OSSL_PARAM_BLD_free(builder);
  for (const auto &part : parts) BN_free(part.second);
  return records::pem_of(key);
}

// At once as well: signing with such a key would take hours.
TEST_F(CsrGenerate, AKeyOfExcessiveLengthIsABadKey) {
  for (const int bits : {16385, 2'000'000}) {
    const csr_record csr = filled();
    EXPECT_EQ(1, cfg_csr_set_private_key(csr.get(), fabricated_key(bits).c_str()));
    expect_failure(csr.get(), bad_key);
  }
}

TEST_F(CsrGenerate, AKeyThatCannotSignWithTheDigestFails) {
  const csr_record csr = filled();
  const std::string key = records::pem_of(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  EXPECT_EQ(1, cfg_csr_set_private_key(csr.get(), key.c_str()));
  EXPECT_EQ(1, cfg_csr_set_csr(csr.get(), "an earlier request"));
  expect_failure(csr.get(), generate_failed);
}

TEST_F(CsrGenerate, AKeyThatNoRequestTakesIsABadKey) {
  const csr_record supplied = filled(), generated = filled();
  EXPECT_EQ(1, cfg_csr_set_private_key(supplied.get(), rsa_key(1024).c_str()));
  const records::OpensslFault fault("X509_REQ_set_pubkey");
  expect_failure(supplied.get(), bad_key);
  expect_failure(generated.get(), bad_key);
}

TEST_F(CsrGenerate, WhenOnlyTheNewKeyCannotBeWrittenTheRecordHasTheRequestAlready) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_csr(csr.get(), "an earlier request"));
  const records::OpensslFault fault("PEM_write_bio_PrivateKey");
  EXPECT_EQ(0, cfg_csr_generate(csr.get()));
  EXPECT_EQ(generate_failed, messages());
  EXPECT_NE(nullptr, records::request_from(cfg_csr_get_csr(csr.get())));
  EXPECT_EQ(nullptr, cfg_csr_get_private_key(csr.get()));
}

TEST_F(CsrGenerate, AFailureAddsItsMessageToThoseThatAreThere) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_key_length(csr.get(), 0));
  EXPECT_EQ(0, cfg_csr_generate(csr.get()));
  EXPECT_EQ(1, cfg_csr_set_private_key(csr.get(), "no PEM"));
  EXPECT_EQ(0, cfg_csr_generate(csr.get()));
  EXPECT_EQ((std::vector<int32_t>{CFG_MESSAGE_CSR_GENERATE_FAILED, CFG_MESSAGE_BAD_KEY}), messages());
}

TEST_F(CsrGenerate, ARequestIsCutWhereItsTextIsFull) {
  const csr_record csr = filled();
  EXPECT_EQ(1, cfg_csr_set_challenge_password(csr.get(), std::string(11'000, 'p').c_str()));
  generated(csr.get());
  const std::string whole = cfg_csr_get_csr(csr.get());
  EXPECT_LT(15'000U, whole.size());
  EXPECT_GT(16'383U, whole.size());
  EXPECT_EQ(whole.size() - 34, whole.find("-----END CERTIFICATE REQUEST-----\n"));

  EXPECT_EQ(1, cfg_csr_set_challenge_password(csr.get(), std::string(50'000, 'p').c_str()));
  EXPECT_EQ(1, cfg_csr_generate(csr.get()));
  const std::string cut = cfg_csr_get_csr(csr.get());
  EXPECT_EQ(16'383U, cut.size());
  EXPECT_EQ(0U, cut.find("-----BEGIN CERTIFICATE REQUEST-----\n"));
  EXPECT_EQ(std::string::npos, cut.find("-----END"));
  EXPECT_EQ(none, messages());
}

TEST_F(CsrGenerate, OfNullIsZero) { EXPECT_EQ(0, cfg_csr_generate(nullptr)); }

}  // namespace
