// The trigger forms that stand for a MySQL counter and ON UPDATE, recognised in the
// source texts Firebird keeps, and only when the trigger does nothing else.

#include "transfer/TriggerForms.h"

#include <gtest/gtest.h>

namespace bramblecast {
namespace {

TEST(TriggerForms, ACounterIsRecognisedInEachWayItIsWrittenAndNotWhenTheTriggerDoesMore)
{
    struct Case {
        const char* source;
        std::optional<GeneratorCounter> counter;
    };
    const Case cases[] = {
        // As Firebird's own example writes it.
        {"AS\nBEGIN\n    if (new.emp_no is null) then\n    new.emp_no = gen_id(emp_no_gen, 1);\nEND",
         GeneratorCounter{"EMP_NO", "EMP_NO_GEN"}},
        {"AS BEGIN IF (NEW.\"Id\" IS NULL) THEN NEW.\"Id\" = NEXT VALUE FOR \"Seq\"; END", GeneratorCounter{"Id", "Seq"}},
        {"as begin /* the number */ if (new.id is null) then begin new.id = gen_id(g, 1); end end",
         GeneratorCounter{"ID", "G"}},
        {"AS BEGIN -- keeps the key\n IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 1); END;", GeneratorCounter{"ID", "G"}},
        // A step other than 1, another column assigned, a trigger that does more, an
        // assignment that overrides what the row brings: not a counter.
        {"AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 10); END", std::nullopt},
        {"AS BEGIN IF (NEW.ID IS NULL) THEN NEW.OTHER = GEN_ID(G, 1); END", std::nullopt},
        {"AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 1); NEW.MADE = 'NOW'; END", std::nullopt},
        {"AS BEGIN NEW.ID = GEN_ID(G, 1); END", std::nullopt},
        {"AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G, 1); /* open comment END", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto counter = GeneratorCounterOf(c.source);
        ASSERT_EQ(counter.has_value(), c.counter.has_value()) << c.source;
        if (counter) {
            EXPECT_EQ(counter->column, c.counter->column) << c.source;
            EXPECT_EQ(counter->generator, c.counter->generator) << c.source;
        }
    }
}

TEST(TriggerForms, TheOnUpdateTriggerThatIsWrittenIsTheOneRecognised)
{
    const std::string made = OnUpdateTriggerStatement("film", "film_ON_UPDATE", {"last_update", "Seen"});
    EXPECT_EQ(made, "CREATE TRIGGER \"film_ON_UPDATE\" FOR \"film\" ACTIVE BEFORE UPDATE POSITION 0 AS BEGIN"
                    " IF (NEW.\"last_update\" IS NOT DISTINCT FROM OLD.\"last_update\") THEN NEW.\"last_update\" ="
                    " CURRENT_TIMESTAMP; IF (NEW.\"Seen\" IS NOT DISTINCT FROM OLD.\"Seen\") THEN NEW.\"Seen\" ="
                    " CURRENT_TIMESTAMP; END");
    EXPECT_EQ(ColumnsStampedOnUpdate(made.substr(made.find(" AS ") + 1)),
              (std::vector<std::string>{"last_update", "Seen"}));
    EXPECT_EQ(ColumnsStampedOnUpdate("AS BEGIN IF (NEW.CHANGED IS NOT DISTINCT FROM OLD.CHANGED) THEN"
                                     " NEW.CHANGED = CURRENT_TIMESTAMP; END"),
              (std::vector<std::string>{"CHANGED"}));
    // Stamping another column than the one compared, or doing more: not the form.
    EXPECT_TRUE(ColumnsStampedOnUpdate("AS BEGIN IF (NEW.A IS NOT DISTINCT FROM OLD.A) THEN NEW.B = CURRENT_TIMESTAMP; END")
                    .empty());
    EXPECT_TRUE(ColumnsStampedOnUpdate("AS BEGIN IF (NEW.A IS NOT DISTINCT FROM OLD.A) THEN NEW.A = CURRENT_TIMESTAMP;"
                                       " NEW.N = NEW.N + 1; END")
                    .empty());
    EXPECT_TRUE(ColumnsStampedOnUpdate("AS BEGIN END").empty());
}

}  // namespace
}  // namespace bramblecast
