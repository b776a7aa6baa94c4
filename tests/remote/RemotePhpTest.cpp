#include <gtest/gtest.h>

#include "remote/RemotePhp.h"

namespace {

TEST(CgiBodyTest, UpToTheFirstEmptyLine) {
  EXPECT_EQ(remote::CgiBody("A: b\r\nC: d\r\n\r\nbody\r\n\r\nmore"), "body\r\n\r\nmore");
  EXPECT_EQ(remote::CgiBody("A: b\n\nbody"), "body");
  EXPECT_EQ(remote::CgiBody("no header block"), "no header block");
  EXPECT_EQ(remote::CgiBody("A: b\n\r\n\r\nx"), "x");
}

}  // namespace
