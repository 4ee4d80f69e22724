/*
 * Exercises VariableRef against the Launcher's variable store, checking parsing, conversion and
 * the exact exception texts. Values are written through the reference and read from the store, and
 * also the other way round, so an error in one direction cannot hide behind the same error in the
 * other.
 */
#include "script/variable_ref.h"

#include <gtest/gtest.h>

#include "driver/launcher.h"
#include "script/script_test_support.h"

namespace {

// The store outlives each test, so it is cleared on both sides: before, against leftovers from
// other tests, and after, to leave none behind.
class VariableRefTest : public ::testing::Test {
 protected:
  void SetUp() override { clearVariables(); }
  void TearDown() override { clearVariables(); }
};

struct BadReference {
  const char* name;
  const char* reference;
  const char* message;
};

// The rows follow the order of the checks in init: length, type letter, then number. "Nx" is long
// enough and has a valid type, so it fails only when no digit is found. "s-1" does read as a
// number, -1, and is refused by the range check.
TEST_F(VariableRefTest, RejectsBadReferencesWithTheContextInFront) {
  const BadReference cases[] = {
      {"empty", "", "Ctx Variable references must be at least 2 characters (e.g. N1 and S10)."},
      {"type only", "N",
       "Ctx Variable references must be at least 2 characters (e.g. N1 and S10)."},
      {"unknown type", "X1",
       "Ctx Invalid variable reference (X1). Must use N or S as the variable type, e.g. N2 or "
       "S1."},
      {"at-signs kept", "@N1@",
       "Ctx Invalid variable reference (@N1@). Must use N or S as the variable type, e.g. N2 "
       "or S1."},
      {"no number", "Nx", "Ctx Variable number is invalid (x)"},
      {"numeric above the top", "N6", "Ctx Variable number is invalid (6)"},
      {"numeric zero", "N0", "Ctx Variable number is invalid (0)"},
      {"string above the top", "S11", "Ctx Variable number is invalid (11)"},
      {"string negative", "s-1", "Ctx Variable number is invalid (-1)"},
  };
  for (const BadReference& c : cases) {
    SCOPED_TRACE(c.name);
    VariableRef variable;
    try {
      variable.init(SString(c.reference), SString("Ctx"));
      // Reached only when init accepts the reference. It marks the test as failed, and by default
      // the loop still goes on to the remaining rows.
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& error) {
      EXPECT_EQ(str(error.message), c.message);
    }
  }
}

TEST_F(VariableRefTest, ReadsAndWritesTheStore) {
  VariableRef numeric;
  numeric.init(SString("n5"), SString(""));
  // The number at the start counts and the rest is ignored, so 12 is stored.
  numeric.setValue(SString("12abc"), SString(""));
  EXPECT_EQ(Launcher::getLongVariable(5), 12);
  Launcher::setLongVariable(5, -3);
  EXPECT_EQ(str(numeric.getStringValue()), "-3");
  EXPECT_EQ(numeric.getNumericValue(SString("")), -3);

  VariableRef text;
  text.init(SString("S10"), SString(""));
  // The blanks at both ends show that a string variable is stored without trimming.
  text.setValue(SString("  kept as is  "), SString(""));
  EXPECT_EQ(str(Launcher::getStringVariable(10)), "  kept as is  ");
  EXPECT_EQ(str(text.getStringValue()), "  kept as is  ");
}

TEST_F(VariableRefTest, NumericVariableRejectsTextThatIsNoNumber) {
  VariableRef numeric;
  numeric.init(SString("N1"), SString(""));
  // A value other than 0 is needed here, because a failed assignment that wrote 0 would otherwise
  // go unnoticed.
  Launcher::setLongVariable(1, 4);
  const char* const values[] = {"abc", ""};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    try {
      numeric.setValue(SString(value), SString("Ctx"));
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& error) {
      // For the empty value the expected message ends with the blank after "in".
      EXPECT_EQ(str(error.message), std::string("Ctx Invalid numeric expression in ") + value);
    }
    EXPECT_EQ(Launcher::getLongVariable(1), 4);
  }
}

TEST_F(VariableRefTest, StringVariableHasNoNumericValue) {
  VariableRef text;
  text.init(SString("S1"), SString(""));
  try {
    // The exception depends on the variable's type alone; S1 is empty here and its content is not
    // looked at.
    text.getNumericValue(SString("Cannot convert S1"));
    ADD_FAILURE() << "no exception";
  } catch (const LauncherException& error) {
    EXPECT_EQ(str(error.message), "Cannot convert S1 into a numeric value.");
  }
}

}  // namespace
