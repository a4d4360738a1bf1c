// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/answerkind.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Each case pairs an answer text with the kind classifyAnswer must give it, and the suite below
// runs once per case. Matching is by whole word and case: "OKAY" and "ok, error" end as
// Undelivered, while the bracket in "(Error)" does not hide the word.
struct Case {
    const char *answer;
    AnswerKind kind;
};
// GoogleTest finds this overload through the namespace of Case, so the two must stay together. A
// failing case then prints its answer text.
void PrintTo(const Case &c, std::ostream *out) { *out << c.answer; }


class ClassifyAnswer : public testing::TestWithParam<Case> {};

TEST_P(ClassifyAnswer, theFirstWholeWordDecides)
{
    EXPECT_EQ(classifyAnswer(GetParam().answer), GetParam().kind) << GetParam().answer;
}

// Position decides between the two words: "OK after Error" is Ok. "TOKEN Error" is Error because
// the OK inside TOKEN is not a whole word.
INSTANTIATE_TEST_SUITE_P(Answers, ClassifyAnswer,
                         testing::Values(Case{"Result: OK, card stored", AnswerKind::Ok},
                                         Case{"OK: Kardo already sent", AnswerKind::Ok},
                                         Case{"OK", AnswerKind::Ok},
                                         Case{"Error: bad TOKEN", AnswerKind::Error},
                                         Case{"Error: duplicate QSO with OK/DL1ABC", AnswerKind::Error},
                                         Case{"OK after Error", AnswerKind::Ok},
                                         Case{"(Error)", AnswerKind::Error},
                                         Case{"BOOKED", AnswerKind::Undelivered},
                                         Case{"OKAY", AnswerKind::Undelivered},
                                         Case{"Errors: 3", AnswerKind::Undelivered},
                                         Case{"ok, error", AnswerKind::Undelivered},
                                         Case{"TOKEN Error", AnswerKind::Error},
                                         Case{"Service unavailable", AnswerKind::Undelivered},
                                         Case{"", AnswerKind::Undelivered}));

} // namespace
