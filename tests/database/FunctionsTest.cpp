// The Oracle-style functions statements rely on, evaluated by the embedded engine.

#include "tests/support/TestDatabase.h"

#include "database/OracleFormat.h"

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// Places an expression in a select from dual, lets the database evaluate it and compares the
// result's debug text with the expected one. The constant cases share one database, as they only
// read, while the bound ones open their own and pass the values as named parameters. The suite can
// also run on the server, where the cases starting with least are skipped. The last test calls the
// number formatter directly, with no database.
struct FunctionCase {
    const char* expression;
    const char* expected;  // text form; "<null>" for null
};

class OracleFunctions : public ::testing::TestWithParam<FunctionCase> {
protected:
    // Built at the first case that asks for it and kept until the program ends, so the cases do
    // not each pay for opening a database.
    static test::TestDatabase& db() {
        static test::TestDatabase instance;
        return instance;
    }
};

TEST_P(OracleFunctions, Evaluate) {
    // PostgreSQL's LEAST and GREATEST are part of its grammar and pass over nulls.
    if (test::TestDatabase::onServer() && QByteArray(GetParam().expression).startsWith("least"))
        GTEST_SKIP() << "LEAST ignores nulls on the plant server";
    const Value v = db().scalar(QStringLiteral("select %1 from dual").arg(GetParam().expression));
    // Null prints as <null>, which keeps it apart from an empty text.
    EXPECT_EQ(v.debugString().toStdString(), GetParam().expected) << GetParam().expression;
}

// Edge cases worth keeping: nvl takes '' for null, yet || passes over a null; decode matches null
// with null and gives null when nothing matches and no default is given. trunc cuts toward zero,
// so -2.7 gives -2. substr treats position 0 as 1 and counts a negative one from the end.
// to_char(123, '000000000') has a leading blank, the place of the sign, which FM removes. mod by
// zero returns the first operand.
INSTANTIATE_TEST_SUITE_P(
    Sqlite, OracleFunctions,
    ::testing::Values(
        FunctionCase{"nvl(null, 3)", "3"}, FunctionCase{"nvl('', 'a')", "a"},
        FunctionCase{"nvl(0, 3)", "0"}, FunctionCase{"nvl2(null, 1, 2)", "2"},
        FunctionCase{"decode(null, null, 'n', 'x')", "n"},
        FunctionCase{"decode(2, 1, 'a', 2, 'b', 'c')", "b"},
        FunctionCase{"decode(5, 1, 'a')", "<null>"},
        FunctionCase{"decode('0', '0', 'zero', 'other')", "zero"},
        FunctionCase{"trunc('2026-12-15 13:40:00')", "2026-12-15 00:00:00"},
        FunctionCase{"trunc(-2.7)", "-2"}, FunctionCase{"trunc(2.789, 2)", "2.78"},
        FunctionCase{"to_char('2026-12-05 07:08:09', 'HH24:MI')", "07:08"},
        FunctionCase{"to_char('2026-12-05 07:08:09', 'dd/mm/yyyy hh24:mi:ss')",
                     "05/12/2026 07:08:09"},
        FunctionCase{"to_char(123, '000000000')", " 000000123"},
        FunctionCase{"to_char(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')", "1.234,50"},
        FunctionCase{"to_char(0.5)", ".5"}, FunctionCase{"to_number(' 12.50 ')", "12.5"},
        FunctionCase{"to_date('15/12/2026', 'DD/MM/YYYY')", "2026-12-15 00:00:00"},
        FunctionCase{"lpad('7', 3, '0')", "007"}, FunctionCase{"lpad('12345', 3)", "123"},
        FunctionCase{"rpad('ab', 4, '*')", "ab**"}, FunctionCase{"substr('abcdef', 0, 2)", "ab"},
        FunctionCase{"substr('abcdef', -2)", "ef"}, FunctionCase{"substr('abc', 5)", "<null>"},
        FunctionCase{"instr('a;b;c', ';', 1, 2)", "4"}, FunctionCase{"'a' || null || 'b'", "ab"},
        FunctionCase{"upper('ímpar')", "ÍMPAR"}, FunctionCase{"greatest(1, 5, 3)", "5"},
        FunctionCase{"least(1, null)", "<null>"}, FunctionCase{"mod(7, 0)", "7"},
        FunctionCase{"case when 'A' like 'a%' then 1 else 0 end", "0"}));

// Bound values where the statement says little of their types: they act as the numbers (or
// nulls) they are, as Oracle converts them.
struct BoundCase {
    const char* expression;
    Value peso;
    Value tara;
    const char* expected;
};

// In decode a bound 0 must equal the literal 0 and give null, while 9.5 falls through to itself.
// For 20.15 the mask gives 20.150, shown as 20,150, and the grams are 20150, padded to 020150. A
// null tara counts as 0 through nvl, so 1.25 becomes 1,250.
TEST(BoundValues, ActAsTheirValues) {
    test::TestDatabase db;
    const BoundCase cases[] = {
        {"decode(:peso, 0, null, :peso)", Value(9.5), Value::null(), "9.5"},
        {"decode(:peso, 0, null, :peso)", Value(0), Value::null(), "<null>"},
        {"replace(to_char(:peso, 'FM99990D000'), '.', ',') || '/' ||"
         " lpad(cast(cast(round(:peso * 1000, 0) as integer) as varchar(6)), 6, '0')",
         Value(20.15), Value::null(), "20,150/020150"},
        {"replace(to_char(nvl(:peso, 0) + nvl(:tara, 0), 'FM99990D000'), '.', ',')", Value(1.25),
         Value::null(), "1,250"},
    };
    for (const BoundCase& c : cases) {
        Params p;
        p[QStringLiteral("peso")] = c.peso;
        // Bound for every case, although only the last expression names :tara.
        p[QStringLiteral("tara")] = c.tara;
        const Value v = db.scalar(QStringLiteral("select %1 from dual").arg(c.expression), p);
        EXPECT_EQ(v.debugString().toStdString(), c.expected)
            << c.expression << " with " << c.peso.debugString().toStdString();
    }
}

TEST(OracleFormat, NumberTooLargeForMaskShowsHashes) {
    // Five digits do not fit three places. The four hashes are the mask's three digits plus the
    // place of the sign.
    EXPECT_EQ(oracle::formatNumber(12345, "999").toStdString(), "####");
}

}  // namespace
