/*
 * Pins the exact text JsonText::write produces: two-space indentation, members in byte order of
 * their names (uppercase before lowercase, non-ASCII names last), empty containers on one line, a
 * float widened to full double digits, and an invalid UTF-8 byte replaced rather than rejected.
 */
#include "io/json_text.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

TEST(JsonText, FileForm) {
    json doc;
    doc["\xC3\xA9t\xC3\xA9"] = "caf\xC3\xA9";  // non-ASCII name and value stay UTF-8
    doc["a"] = 0.1f;
    doc["Z"] = json::array({1, "x"});
    doc["bad"] = std::string("ok\xFFok");
    doc["empty"] = json::object();
    doc["none"] = json::array();
    const std::string expected =
        "{\n"
        "  \"Z\": [\n"
        "    1,\n"
        "    \"x\"\n"
        "  ],\n"
        "  \"a\": 0.10000000149011612,\n"
        "  \"bad\": \"ok\xEF\xBF\xBDok\",\n"
        "  \"empty\": {},\n"
        "  \"none\": [],\n"
        "  \"\xC3\xA9t\xC3\xA9\": \"caf\xC3\xA9\"\n"
        "}";
    EXPECT_EQ(JsonText::write(doc), expected);
    EXPECT_EQ(JsonText::write(json::array()), "[]");
}

}  // namespace
