#include <sys/stat.h>
#include <twobject.h>
#include <unistd.h>

#include "harness.hpp"

namespace test {

class TwctlHttps : public twctl_test {
 protected:
  void SetUp() override { init(); }

  const arguments subject = {"common_name=hub.example", "organization=Example Ltd",  "org_unit=IT",
                             "locality=Wellington",     "state=Te Whanganui-a-Tara", "country=NZ",
                             "email=it@example.com"};

  arguments new_request(const arguments &more = {}) {
    arguments args{"https", "csr", "new", "key_length=1024"};
    args.insert(args.end(), subject.begin(), subject.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  /// Signs a request with an authority that is made for it: the files NAME.pem (the certificate) and ca.pem.
  void answer(const std::string &csr, const std::string &name) {
    for (const arguments &args :
         {arguments{"req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", path("ca.key"), "-out",
                    path("ca.pem"), "-subj", "/CN=Test CA"},
          {"x509", "-req", "-in", csr, "-CA", path("ca.pem"), "-CAkey", path("ca.key"), "-set_serial", "7",
           "-days", "10", "-out", path(name + ".pem")}}) {
      outcome result = run_program("openssl", args);
      ASSERT_EQ(result.code, 0) << result.err;
    }
  }
  /// A self-signed certificate and its key: the files NAME.pem and NAME.key.
  void make_pair(const std::string &name, const arguments &key = {"-newkey", "rsa:1024"}) {
    arguments args{"req",
                   "-x509",
                   "-nodes",
                   "-subj",
                   "/CN=" + name,
                   "-keyout",
                   path(name + ".key"),
                   "-out",
                   path(name + ".pem")};
    args.insert(args.end(), key.begin(), key.end());
    outcome result = run_program("openssl", args);
    ASSERT_EQ(result.code, 0) << result.err;
  }
  outcome install(const std::string &name, const arguments &more = {}) {
    arguments args{"https", "cert", "install", path(name + ".pem"), "--key", path(name + ".key")};
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
};

TEST_F(TwctlHttps, ARequestIsMadeAnsweredAndInstalled) {
  json made = run_json(new_request());
  EXPECT_EQ(made.keys(), "common_name dry_run revision change_count");
  EXPECT_EQ(made["common_name"].text(), "hub.example");
  EXPECT_TRUE(run_json({"https", "csr", "show"})["in_progress"].is_true());
  write_text(path("hub.csr"), run({"https", "csr", "show", "--pem"}).out);
  outcome verified = run_program("openssl", {"req", "-verify", "-noout", "-subject", "-in", path("hub.csr")});
  EXPECT_EQ(verified.code, 0) << verified.err;
  EXPECT_NE(verified.out.find("CN = hub.example"), std::string::npos) << verified.out;

  answer(path("hub.csr"), "hub");
  outcome installed = run({"https", "cert", "install", path("hub.pem")});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_EQ(installed.out.find("Installed the certificate of C = NZ, "), 0u) << installed.out;
  EXPECT_EQ(run({"https", "cert", "show", "--pem"}).out, read_text(path("hub.pem")));
  json request = run_json({"https", "csr", "show"});
  EXPECT_TRUE(request["in_progress"].is_false());
  EXPECT_EQ(request["organization"].text(), "Example Ltd") << "what the next request begins with";
}

TEST_F(TwctlHttps, ShowAgreesWithOpenssl) {
  run_json(new_request());
  write_text(path("hub.csr"), run({"https", "csr", "show", "--pem"}).out);
  answer(path("hub.csr"), "hub");
  run_json({"https", "cert", "install", path("hub.pem")});
  json shown = run_json({"https", "cert", "show"});
  EXPECT_EQ(shown.keys(),
            "common_name organization org_unit locality state country email key_length issuer serial "
            "not_before not_after fingerprint_sha256");
  const std::pair<const char *, const char *> texts[] = {
      {"common_name", "hub.example"}, {"organization", "Example Ltd"},  {"org_unit", "IT"},
      {"locality", "Wellington"},     {"state", "Te Whanganui-a-Tara"}, {"country", "NZ"},
      {"email", "it@example.com"},    {"issuer", "CN = Test CA"},       {"serial", "07"}};
  for (const auto &[key, text] : texts) EXPECT_EQ(shown[key].text(), text);
  EXPECT_EQ(shown["key_length"].number(), 1024);
  outcome text = run_program("openssl", {"x509", "-in", path("hub.pem"), "-noout", "-fingerprint", "-sha256",
                                         "-dates", "-dateopt", "iso_8601"});
  EXPECT_NE(text.out.find("Fingerprint=" + shown["fingerprint_sha256"].text() + "\n"), std::string::npos);
  for (const char *key : {"not_before", "not_after"}) {
    std::string time = shown[key].text();
    time[10] = ' ';
    EXPECT_NE(text.out.find("=" + time + "\n"), std::string::npos) << time << "\n" << text.out;
  }
}

TEST_F(TwctlHttps, ARequestIsShownWithItsFields) {
  run_json(new_request());
  json shown = run_json({"https", "csr", "show", "--pem"});
  EXPECT_EQ(shown.keys(),
            "in_progress common_name organization org_unit locality state country email key_length "
            "challenge_password_set pem");
  EXPECT_EQ(shown["key_length"].number(), 1024);
  EXPECT_TRUE(shown["challenge_password_set"].is_false());
  EXPECT_EQ(shown["pem"].text().find("-----BEGIN CERTIFICATE REQUEST-----\n"), 0u);
}

TEST_F(TwctlHttps, TheNextRequestTakesWhatItIsNotGivenFromTheLast) {
  run_json(new_request());
  outcome refused = run({"https", "csr", "new", "common_name=other.example"});
  EXPECT_EQ(refused.code, 4);
  EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
  std::string first = run({"https", "csr", "show", "--pem"}).out;
  run_json({"https", "csr", "new", "common_name=other.example", "--replace"});
  json shown = run_json({"https", "csr", "show", "--pem"});
  EXPECT_EQ(shown["common_name"].text(), "other.example");
  EXPECT_EQ(shown["organization"].text(), "Example Ltd");
  EXPECT_EQ(shown["key_length"].number(), 1024);
  EXPECT_NE(shown["pem"].text(), first);
}

TEST_F(TwctlHttps, TheKeyIsOf2048BitsUnlessALengthIsGiven) {
  arguments args{"https", "csr", "new"};
  args.insert(args.end(), subject.begin(), subject.end());
  run_json(args);
  EXPECT_EQ(run_json({"https", "csr", "show"})["key_length"].number(), 2048);
  write_text(path("hub.csr"), run({"https", "csr", "show", "--pem"}).out);
  outcome text = run_program("openssl", {"req", "-noout", "-text", "-in", path("hub.csr")});
  EXPECT_NE(text.out.find("Public-Key: (2048 bit)"), std::string::npos) << text.out;
}

TEST_F(TwctlHttps, ASuppliedKeyIsUsed) {
  make_pair("own");
  run_json(new_request({"--key", path("own.key")}));
  ASSERT_EQ(run({"https", "csr", "show", "--private-key", path("out.key")}).code, 0);
  EXPECT_EQ(read_text(path("out.key")), read_text(path("own.key")));
  write_text(path("hub.csr"), run({"https", "csr", "show", "--pem"}).out);
  outcome of_request = run_program("openssl", {"req", "-noout", "-pubkey", "-in", path("hub.csr")});
  outcome of_key = run_program("openssl", {"pkey", "-pubout", "-in", path("own.key")});
  EXPECT_EQ(of_request.out, of_key.out);
  EXPECT_NE(of_key.out, "");
}

TEST_F(TwctlHttps, PrivateKeysGoOnlyIntoNewFilesOfMode0600) {
  std::string seen;
  outcome made = run(new_request()), shown = run({"https", "csr", "show", "-o", "json", "--pem"});
  outcome written = run({"https", "csr", "show", "--private-key", path("hub.key")});
  EXPECT_EQ(written.code, 0) << written.err;
  write_text(path("hub.csr"), run({"https", "csr", "show", "--pem"}).out);
  answer(path("hub.csr"), "hub");
  outcome installed = run({"https", "cert", "install", path("hub.pem")});
  outcome again = run({"https", "cert", "show", "-o", "json", "--pem", "--private-key", path("again.key")});
  for (const outcome &result : {made, shown, written, installed, again})
    EXPECT_EQ((result.out + result.err).find("PRIVATE"), std::string::npos) << result.out;
  for (const char *name : {"hub.key", "again.key"}) {
    struct stat info;
    ASSERT_EQ(stat(path(name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    EXPECT_EQ(read_text(path(name)).find("-----BEGIN PRIVATE KEY-----\n"), 0u);
  }
  EXPECT_EQ(read_text(path("hub.key")), read_text(path("again.key")));
  EXPECT_EQ(run({"https", "cert", "show", "--private-key", path("hub.key")}).code, 4)
      << "nothing is replaced";
}

TEST_F(TwctlHttps, AChallengePasswordComesFromAFileAndIsNeverShown) {
  write_text(path("password"), "let-me-revoke\n");
  outcome made = run(new_request({"--challenge-password-file", path("password")}));
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.err.find("services.https.csr.challenge_password: (hidden)"), std::string::npos) << made.err;
  outcome shown = run({"https", "csr", "show", "-o", "json"});
  EXPECT_TRUE(json(shown.out)["challenge_password_set"].is_true());
  for (const outcome &result : {made, shown})
    EXPECT_EQ((result.out + result.err).find("let-me-revoke"), std::string::npos);
  write_text(path("hub.csr"), run({"https", "csr", "show", "--pem"}).out);
  outcome text = run_program("openssl", {"req", "-noout", "-text", "-in", path("hub.csr")});
  EXPECT_NE(text.out.find("challengePassword        :let-me-revoke\n"), std::string::npos) << text.out;

  run_json({"https", "csr", "new", "--replace", "--clear-challenge-password"});
  EXPECT_TRUE(run_json({"https", "csr", "show"})["challenge_password_set"].is_false());
  std::string before = everything();
  EXPECT_EQ(run({"https", "csr", "new", "--replace", "challenge_password=x"}).code, 2);
  EXPECT_EQ(everything(), before);
}

TEST_F(TwctlHttps, WhatCannotBeRequestedIsRefusedWithItsReason) {
  std::string before = everything();
  outcome lacking = run({"https", "csr", "new", "common_name=hub.example", "country=NZ"});
  EXPECT_EQ(lacking.code, 5);
  EXPECT_NE(lacking.err.find("lacks organization, org_unit, locality, state, email"), std::string::npos)
      << lacking.err;
  for (const std::string &wrong :
       {"common_name=" + std::string(65, 'x'), "organization=" + std::string(65, 'x'),
        "org_unit=" + std::string(65, 'x'), "locality=" + std::string(129, 'x'),
        "state=" + std::string(129, 'x'), "email=" + std::string(129, 'x'), std::string("country=NZL"),
        std::string("country=N"), std::string("state="), std::string("locality=Zürich"),
        std::string("key_length=0"), std::string("key_length=1023"), std::string("key_length=8193"),
        std::string("key_length=many")}) {
    arguments args{"https", "csr", "new", wrong};
    for (const std::string &part : subject)
      if (part.substr(0, part.find('=')) != wrong.substr(0, wrong.find('='))) args.push_back(part);
    EXPECT_EQ(run(args).code, 5) << wrong;
  }
  EXPECT_EQ(run({"https", "csr", "new", "serial=7"}).code, 2);
  EXPECT_EQ(run(new_request({"--key", path("nowhere")})).code, 3);
  write_text(path("no.key"), "no key");
  outcome bad = run(new_request({"--key", path("no.key")}));
  EXPECT_EQ(bad.code, 5);
  EXPECT_NE(bad.err.find("no.key' cannot be used"), std::string::npos) << bad.err;
  EXPECT_EQ(everything(), before);
}

TEST_F(TwctlHttps, DryRunsWriteNothingAndShowNoSecret) {
  write_text(path("password"), "let-me-revoke\n");
  std::string before = everything();
  outcome made = run(new_request({"--challenge-password-file", path("password"), "--dry-run"}));
  EXPECT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("+ services.https.csr.common_name: \"hub.example\""), std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("+ services.https.csr.private_key: <"), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("+ services.https.csr.key_length: 1024"), std::string::npos) << made.out;
  make_pair("own");
  outcome installed = install("own", {"--dry-run"});
  EXPECT_EQ(installed.code, 0) << installed.err;
  EXPECT_NE(installed.out.find("+ services.https.certificate: <"), std::string::npos) << installed.out;
  for (const outcome &result : {made, installed})
    for (const char *hidden : {"BEGIN", "let-me-revoke"})
      EXPECT_EQ((result.out + result.err).find(hidden), std::string::npos) << result.out;
  EXPECT_EQ(everything(), before);
  run_json(new_request());
  before = everything();
  EXPECT_EQ(run({"https", "csr", "delete", "--dry-run"}).code, 0);
  EXPECT_EQ(everything(), before);
}

TEST_F(TwctlHttps, InstallingRefusesWhatDoesNotBelongTogether) {
  make_pair("one");
  make_pair("two");
  make_pair("elliptic", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"});
  std::string before = everything();
  outcome mixed = run({"https", "cert", "install", path("one.pem"), "--key", path("two.key")});
  EXPECT_EQ(mixed.code, 5);
  EXPECT_NE(mixed.err.find("do not belong together"), std::string::npos) << mixed.err;
  EXPECT_EQ(install("elliptic").code, 5);
  EXPECT_EQ(run({"https", "cert", "install", path("one.key"), "--key", path("one.key")}).code, 5);
  EXPECT_EQ(run({"https", "cert", "install", path("one.pem"), "--key", path("one.pem")}).code, 5);
  EXPECT_EQ(run({"https", "cert", "install", path("nowhere"), "--key", path("one.key")}).code, 3);
  EXPECT_EQ(run({"https", "cert", "install", path("one.pem")}).code, 3) << "there is no request with a key";
  outcome encrypted = run_program("openssl", {"pkey", "-in", path("one.key"), "-aes128", "-passout",
                                              "pass:phrase", "-out", path("locked.key")});
  ASSERT_EQ(encrypted.code, 0) << encrypted.err;
  EXPECT_EQ(run({"https", "cert", "install", path("one.pem"), "--key", path("locked.key")}).code, 5);
  EXPECT_EQ(everything(), before);
}

TEST_F(TwctlHttps, InstallingReplacesTheCertificateAndKeepsThoseOfItsIssuers) {
  make_pair("one");
  make_pair("two");
  ASSERT_EQ(install("one").code, 0);
  write_text(path("chain.pem"), read_text(path("two.pem")) + read_text(path("one.pem")));
  EXPECT_EQ(run({"https", "cert", "install", path("chain.pem"), "--key", path("two.key")}).code, 0);
  EXPECT_EQ(run_json({"https", "cert", "show"})["common_name"].text(), "two");
  EXPECT_EQ(run({"https", "cert", "show", "--pem"}).out, read_text(path("chain.pem")));
}

TEST_F(TwctlHttps, WithoutCertificateThereIsNothingToShow) {
  EXPECT_EQ(run({"https", "cert", "show"}).code, 3);
  change_store(store_path(), [](cfg *store) { cfg_set_https_cert(store, "no PEM", "none either"); });
  outcome unreadable = run({"https", "cert", "show"});
  EXPECT_EQ(unreadable.code, 1);
  EXPECT_NE(unreadable.err.find("cannot be read"), std::string::npos) << unreadable.err;
}

TEST_F(TwctlHttps, DeletingARequestIsConfirmedAndKeepsItsFields) {
  EXPECT_EQ(run({"https", "csr", "delete", "--yes"}).code, 3);
  EXPECT_EQ(run({"https", "csr", "show", "--pem"}).code, 3);
  run_json(new_request());
  EXPECT_EQ(run({"https", "csr", "delete"}).code, 2);
  EXPECT_TRUE(run_json({"https", "csr", "show"})["in_progress"].is_true());
  EXPECT_EQ(run({"https", "csr", "delete", "--yes"}).out, "Deleted the request and its private key.\n");
  json shown = run_json({"https", "csr", "show"});
  EXPECT_TRUE(shown["in_progress"].is_false());
  EXPECT_EQ(shown["common_name"].text(), "hub.example");
  EXPECT_EQ(run({"https", "csr", "show", "--private-key", path("none.key")}).code, 3);
  EXPECT_NE(access(path("none.key").c_str(), F_OK), 0);
}

}  // namespace test
