// What can be told without a server; tests/imap_sign_in has servers of all kinds.
#include "signing_in/imap_sign_in.h"

#include <gtest/gtest.h>

namespace Quarrow::SigningIn {
namespace {

using Result = PasswordVerdict::Result;

TEST(ImapSignIn, ServersAreHostsThatSpeakImap) {
  const struct {
    const char* url;
    const char* fault;
  } cases[] = {
      {"imaps://mail.example.org", ""},
      {"imaps://mail.example.org/", ""},
      {"imap://mail.example.org:1143", ""},
      {"imaps://[2001:db8::1]:993", ""},
      {"IMAPS://mail.example.org", ""},
      {"mail.example.org", "not a URL"},
      {"", "not a URL"},
      {"imaps://", "not a URL"},
      {"imaps://mail.example.org:99999", "not a URL"},
      {"imaps://mail.example.org:x", "not a URL"},
      {"imaps://mail.example.org x", "not a URL"},
      {"file:/etc/passwd", "not a URL"},
      {"https://mail.example.org", "neither imaps:// nor imap://"},
      {"file:///etc/passwd", "neither imaps:// nor imap://"},
      {"imaps://alice:secret@mail.example.org", "more than a host and a port"},
      {"imaps://alice@mail.example.org", "more than a host and a port"},
      {"imaps://mail.example.org/INBOX", "more than a host and a port"},
      {"imaps://mail.example.org/?ALL", "more than a host and a port"},
      {"imaps://mail.example.org#x", "more than a host and a port"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fault, server_fault(c.url)) << c.url;
}

// Nothing listens there: a server that was asked would be unavailable.
TEST(ImapSignIn, WhatCantBeANameOrAPasswordIsWrongWithoutAsking) {
  const ImapServer nobody = {"imaps://127.0.0.1:1"};
  const std::string bad[] = {"",  "x\r\na LOGOUT", "x\n", "\r", std::string("x\0y", 3), "\x7f",
                             "\t"};
  for (const std::string& text : bad) {
    EXPECT_EQ(Result::wrong, imap_sign_in(nobody, "alice@example.org", text).result) << text;
    EXPECT_EQ(Result::wrong, imap_sign_in(nobody, text, "secret").result) << text;
  }
  EXPECT_EQ(Result::unavailable, imap_sign_in(nobody, "alice@example.org", "secret").result);
}

}  // namespace
}  // namespace Quarrow::SigningIn
