// What an issued certificate is.
#include <dlfcn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "certificate_fixture.hpp"

namespace {

using records::certificate_object;
using records::certificate_record;
using records::elliptic_authority;
using records::key_object;
using records::lines_of_a_success;
using records::rsa_authority;

class CertificateIssue : public records::CertificateTest {
 protected:
  void SetUp() override {
    CertificateTest::SetUp();
    add_authority(rsa_authority(), "1A\n");
  }
  // The certificate of a fresh record for a name.
  certificate_object issued(const char *common_name = "node") {
    record = issue(common_name);
    EXPECT_NE(nullptr, record);
    return records::certificate_from(cfg_certificate_get_cert(record.get()));
  }
  certificate_record record;
};

// What a request says that is signed; nobody sees the request itself.
struct {
  long version = -1;
  int digest = NID_undef;
} signed_request;

struct name_entry {
  std::string field, value;
  int type;
  bool operator==(const name_entry &) const = default;
};
void PrintTo(const name_entry &entry, std::ostream *out) {
  *out << entry.field << "=" << entry.value << " of type " << entry.type;
}

std::vector<name_entry> entries_of(const X509_NAME *name) {
  std::vector<name_entry> entries;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(entry);
    entries.push_back({OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry))),
                       std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(data)),
                                   static_cast<std::size_t>(ASN1_STRING_length(data))),
                       ASN1_STRING_type(data)});
  }
  return entries;
}

time_t seconds(const ASN1_TIME *when) {
  tm broken_down{};
  EXPECT_EQ(1, ASN1_TIME_to_tm(when, &broken_down));
  return timegm(&broken_down);
}

TEST_F(CertificateIssue, GivesARecordThatIsNotSaved) {
  issued("node-7");
  EXPECT_STREQ("node-7", cfg_certificate_get_common_name(record.get()));
  EXPECT_EQ(nullptr, cfg_certificate_get_id(record.get()));
  EXPECT_EQ("none", dump("certificates"));
  EXPECT_EQ(std::vector<std::string>{"= services.ca.serial"}, changes());
}

TEST_F(CertificateIssue, TheCommonNameIsCopied) {
  std::string name = "node";
  issued(name.c_str());
  name = "changed";
  EXPECT_STREQ("node", cfg_certificate_get_common_name(record.get()));
}

TEST_F(CertificateIssue, ItsRequestSaysVersion2AndIsSignedWithSha256) {
  issued();
  EXPECT_EQ(2, signed_request.version);
  EXPECT_EQ(NID_sha256, signed_request.digest);
}

TEST_F(CertificateIssue, LogsItsStepsAtDebugPriority) {
  issued();
  EXPECT_EQ(lines_of_a_success, log_lines());
}

TEST_F(CertificateIssue, AddsNoMessageToTheStore) {
  issued();
  EXPECT_EQ(0, cfg_get_message_count(store));
}

TEST_F(CertificateIssue, TheSubjectHasTheFixedEntriesInOrderAndTheCommonNameLast) {
  const certificate_object certificate = issued("node-7.example");
  const std::vector<name_entry> expected = {{"C", "AU", V_ASN1_PRINTABLESTRING},
                                            {"ST", "Eastermere", V_ASN1_UTF8STRING},
                                            {"L", "Bellrig", V_ASN1_UTF8STRING},
                                            {"O", "Tarnwell", V_ASN1_UTF8STRING},
                                            {"OU", "FernhollowClientNodes", V_ASN1_UTF8STRING},
                                            {"CN", "node-7.example", V_ASN1_UTF8STRING}};
  EXPECT_EQ(expected, entries_of(X509_get_subject_name(certificate.get())));
}

TEST_F(CertificateIssue, TheIssuerIsTheAuthoritysSubject) {
  const certificate_object certificate = issued();
  const certificate_object ca = records::certificate_from(rsa_authority().certificate);
  EXPECT_EQ(0, X509_NAME_cmp(X509_get_subject_name(ca.get()), X509_get_issuer_name(certificate.get())));
}

TEST_F(CertificateIssue, IsVersion3AndSignedWithSha256ByTheAuthority) {
  const certificate_object certificate = issued();
  EXPECT_EQ(2, X509_get_version(certificate.get()));
  EXPECT_EQ(NID_sha256WithRSAEncryption, X509_get_signature_nid(certificate.get()));
  EXPECT_EQ(1, X509_verify(certificate.get(), records::key_from(rsa_authority().key).get()));
}

TEST_F(CertificateIssue, HasExactlyTheCriticalKeyUsageAndTheNetscapeType) {
  const certificate_object certificate = issued();
  ASSERT_EQ(2, X509_get_ext_count(certificate.get()));
  X509_EXTENSION *usage = X509_get_ext(certificate.get(), 0);
  EXPECT_EQ(NID_key_usage, OBJ_obj2nid(X509_EXTENSION_get_object(usage)));
  EXPECT_EQ(1, X509_EXTENSION_get_critical(usage));
  X509_EXTENSION *netscape = X509_get_ext(certificate.get(), 1);
  EXPECT_EQ(NID_netscape_cert_type, OBJ_obj2nid(X509_EXTENSION_get_object(netscape)));
  EXPECT_EQ(0, X509_EXTENSION_get_critical(netscape));
  EXPECT_EQ(static_cast<uint32_t>(KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT),
            X509_get_key_usage(certificate.get()));
  auto *bits = static_cast<ASN1_BIT_STRING *>(
      X509_get_ext_d2i(certificate.get(), NID_netscape_cert_type, nullptr, nullptr));
  ASSERT_NE(nullptr, bits);
  ASSERT_EQ(1, ASN1_STRING_length(bits));
  EXPECT_EQ(NS_SSL_CLIENT | NS_SMIME, ASN1_STRING_get0_data(bits)[0]);
  ASN1_BIT_STRING_free(bits);
}

TEST_F(CertificateIssue, IsValidFromOneDayBackFor3650DaysFromNow) {
  const time_t before = time(nullptr);
  const certificate_object certificate = issued();
  const time_t after = time(nullptr);
  const time_t from = seconds(X509_get0_notBefore(certificate.get()));
  const time_t until = seconds(X509_get0_notAfter(certificate.get()));
  EXPECT_LE(before - 86400, from);
  EXPECT_GE(after - 86400, from);
  EXPECT_LE(before + 3650L * 86400, until);
  EXPECT_GE(after + 3650L * 86400, until);
}

TEST_F(CertificateIssue, TheKeyIsAnUnencryptedRsaKeyOf2048BitsAndBelongsToTheCertificate) {
  const certificate_object certificate = issued();
  const std::string pem = cfg_certificate_get_private_key(record.get());
  EXPECT_EQ(0U, pem.find("-----BEGIN PRIVATE KEY-----\n"));
  EXPECT_EQ('\n', pem.back());
  const key_object key = records::key_from(pem);
  ASSERT_NE(nullptr, key);
  EXPECT_EQ(EVP_PKEY_RSA, EVP_PKEY_get_base_id(key.get()));
  EXPECT_EQ(2048, EVP_PKEY_get_bits(key.get()));
  BIGNUM *exponent = nullptr;
  ASSERT_EQ(1, EVP_PKEY_get_bn_param(key.get(), "e", &exponent));
  EXPECT_TRUE(BN_is_word(exponent, 65537));
  BN_free(exponent);
  EXPECT_EQ(1, X509_check_private_key(certificate.get(), key.get()));
}

TEST_F(CertificateIssue, TheCertificateIsOnePemTextThatEndsWithALineBreak) {
  issued();
  const std::string pem = cfg_certificate_get_cert(record.get());
  EXPECT_EQ(0U, pem.find("-----BEGIN CERTIFICATE-----\n"));
  const std::string end = "-----END CERTIFICATE-----\n";
  EXPECT_EQ(pem.size() - end.size(), pem.find(end));
}

TEST_F(CertificateIssue, EachCertificateHasItsOwnKeyAndTheNextSerial) {
  const certificate_object first = issued();
  const std::string first_key = cfg_certificate_get_private_key(record.get());
  const certificate_object second = issued();
  EXPECT_NE(first_key, cfg_certificate_get_private_key(record.get()));
  EXPECT_EQ("1A", records::hexadecimal(X509_get0_serialNumber(first.get())));
  EXPECT_EQ("1B", records::hexadecimal(X509_get0_serialNumber(second.get())));
  EXPECT_EQ("1C\n", serial());
}

TEST_F(CertificateIssue, TheSerialAdvancesEvenWhenTheRecordIsNeverSaved) {
  issued();
  record.reset();
  commit_and_reopen();
  EXPECT_EQ("1B\n", serial());
}

TEST_F(CertificateIssue, AbandoningTheEditTakesTheSerialBack) {
  issued();
  cfg_abandon(store);
  EXPECT_EQ("1A\n", serial());
}

TEST_F(CertificateIssue, TheAuthoritysKeyAndCertificateAreLeftAsTheyAre) {
  issued();
  EXPECT_EQ(rsa_authority().key, blob_at("services.ca.key"));
  EXPECT_EQ(rsa_authority().certificate, blob_at("services.ca.certificate"));
}

TEST_F(CertificateIssue, TheOpensslProgramAcceptsItAsAClientsCertificate) {
  issued("node-7");
  std::string directory = (std::filesystem::temp_directory_path() / "issued-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(directory.data()));
  const std::string ca = directory + "/ca.pem", client = directory + "/client.pem";
  std::ofstream(ca) << rsa_authority().certificate;
  std::ofstream(client) << cfg_certificate_get_cert(record.get());
  EXPECT_EQ(client + ": OK\nexit 0",
            records::run_openssl({"verify", "-purpose", "sslclient", "-CAfile", ca, client}));
  EXPECT_EQ(
      "subject=C = AU, ST = Eastermere, L = Bellrig, O = Tarnwell, OU = FernhollowClientNodes, CN = node-7\n"
      "issuer=C = NZ, O = Testers, OU = Lab, CN = Test CA\n"
      "serial=1A\n"
      "exit 0",
      records::run_openssl({"x509", "-in", client, "-noout", "-subject", "-issuer", "-serial"}));
  EXPECT_EQ(
      "X509v3 Key Usage: critical\n"
      "    Digital Signature, Key Encipherment\n"
      "Netscape Cert Type: \n"
      "    SSL Client, S/MIME\n"
      "exit 0",
      records::run_openssl({"x509", "-in", client, "-noout", "-ext", "keyUsage,nsCertType"}));
  // The negative control: another authority did not issue it.
  std::ofstream(ca) << elliptic_authority().certificate;
  EXPECT_EQ(std::string::npos, records::run_openssl({"verify", "-CAfile", ca, client}).find("OK"));
  std::filesystem::remove_all(directory);
}

TEST_F(CertificateIssue, AnAuthorityWithAnEllipticKeySignsWithSha256Too) {
  add_authority(elliptic_authority());
  const certificate_object certificate = issued();
  EXPECT_EQ(NID_ecdsa_with_SHA256, X509_get_signature_nid(certificate.get()));
  EXPECT_EQ(1, X509_verify(certificate.get(), records::key_from(elliptic_authority().key).get()));
}

TEST_F(CertificateIssue, ACommonNameOf64CharactersIsAccepted) {
  const std::string name(64, 'n');
  const certificate_object certificate = issued(name.c_str());
  EXPECT_EQ(name, entries_of(X509_get_subject_name(certificate.get())).back().value);
}

TEST_F(CertificateIssue, CommonNamesAreTakenAsTextNotAsSyntax) {
  for (const char *name : {"a,b=c/d+e", "*", " spaced ", "/CN=x", "#04020101"}) {
    const certificate_object certificate = issued(name);
    EXPECT_EQ(name, entries_of(X509_get_subject_name(certificate.get())).back().value);
    EXPECT_EQ(6, X509_NAME_entry_count(X509_get_subject_name(certificate.get())));
  }
}

TEST_F(CertificateIssue, IssuingAgainReplacesKeyAndCertificateOfTheRecord) {
  issued();
  const std::string key = cfg_certificate_get_private_key(record.get());
  EXPECT_EQ(1, cfg_certificate_generate(record.get()));
  EXPECT_NE(key, cfg_certificate_get_private_key(record.get()));
  const certificate_object again = records::certificate_from(cfg_certificate_get_cert(record.get()));
  EXPECT_EQ("1B", records::hexadecimal(X509_get0_serialNumber(again.get())));
  EXPECT_EQ(1, X509_check_private_key(
                   again.get(), records::key_from(cfg_certificate_get_private_key(record.get())).get()));
}

TEST_F(CertificateIssue, TheCallersOwnOpensslErrorsDoNotDisturb) {
  records::certificate_from("garbage");  // leaves an error in the thread's queue
  issued();
  EXPECT_EQ(lines_of_a_success, log_lines());
}

struct serial_case {
  const char *what;
  std::string before, issued, after;
};
void PrintTo(const serial_case &tested, std::ostream *out) { *out << tested.what; }

class CertificateSerial : public CertificateIssue, public testing::WithParamInterface<serial_case> {};

TEST_P(CertificateSerial, IsUsedAndAdvanced) {
  set_serial(GetParam().before);
  const certificate_object certificate = issued();
  ASSERT_NE(nullptr, certificate);
  EXPECT_EQ(GetParam().issued, records::hexadecimal(X509_get0_serialNumber(certificate.get())));
  EXPECT_EQ(GetParam().after, serial());
  EXPECT_EQ(lines_of_a_success, log_lines());
}

const serial_case serial_cases[] = {
    {"HexadecimalWithLineBreak", "1A\n", "1A", "1B\n"},
    {"LowerCaseWithoutLineBreak", "ff", "FF", "100\n"},
    {"MixedCase", "aBcD\n", "ABCD", "ABCE\n"},
    {"LeadingZeros", "0000001A\n", "1A", "1B\n"},
    {"Zero", "0\n", "0", "1\n"},
    {"ZeroWithoutLineBreak", "0", "0", "1\n"},
    {"CarriageReturn", "1A\r\n", "1A", "1B\n"},
    {"TrailingSpace", "1A \n", "1A", "1B\n"},
    {"LargestSigned", "7FFFFFFFFFFFFFFF\n", "7FFFFFFFFFFFFFFF", "8000000000000000\n"},
    // What stands behind the first line is kept, and the next serial written behind it.
    {"SecondLine", "1A\n2B\n", "1A", "2B\n1B\n"},
    {"SecondLineWithoutBreak", "1A\nrest", "1A", "rest1B\n"},
    // A line is read up to 30 characters; what is left of it counts as behind it.
    {"ThirtyCharacters", std::string(28, '0') + "1A", "1A", "1B\n"},
    {"ThirtyCharactersAndLineBreak", std::string(28, '0') + "1A\n", "1A", "\n1B\n"},
    {"LongerLineIsCut", std::string(28, '0') + "1A5\n", "1A", "5\n1B\n"},
};
INSTANTIATE_TEST_SUITE_P(Of, CertificateSerial, testing::ValuesIn(serial_cases),
                         [](const auto &tested) { return std::string(tested.param.what); });

TEST_F(CertificateIssue, AfterTheLargestSerialComesZero) {
  set_serial("FFFFFFFFFFFFFFFF\n");
  ASSERT_NE(nullptr, issued());
  EXPECT_EQ("0\n", serial());
}

TEST_F(CertificateIssue, SerialsBeyondTheSignedRangeAdvanceAsUnsignedNumbers) {
  set_serial("8000000000000000\n");
  ASSERT_NE(nullptr, issued());
  EXPECT_EQ("8000000000000001\n", serial());
}

}  // namespace

// Stands in front of OpenSSL's own, for the program and its libraries.
extern "C" __attribute__((visibility("default"))) int X509_REQ_sign(X509_REQ *request, EVP_PKEY *key,
                                                                    const EVP_MD *digest) {
  signed_request = {X509_REQ_get_version(request), EVP_MD_get_type(digest)};
  return reinterpret_cast<decltype(&X509_REQ_sign)>(dlsym(RTLD_NEXT, "X509_REQ_sign"))(request, key, digest);
}
