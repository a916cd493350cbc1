// Which names --sequence takes for sequences of pictures: an input numbered
// or a glob, an output numbered in its last part; every other name is the
// one file it names.
#include <gtest/gtest.h>

#include <string>

#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/output/sequence_target.h"

TEST(SequenceNames, NumberedPatternsAndGlobs) {
    struct Case {
        const char* name;
        bool input;  // read as pictures
        bool output; // written as numbered pictures
    };
    const Case cases[] = {
        {"shot%03d.png", true, true},  {"shot%d.png", true, true},          {"shots/frame-%05d.jpg", true, true},
        {"shots/*.png", true, false},  {"shot?.png", true, false},          {"shot[0-9].png", true, false},
        {"clip.mkv", false, false},    {"100%.png", false, false},          // a % that numbers nothing
        {"shot%%d.png", false, false},                                      // %% is a % of the name
        {"shot%s.png", false, false},  {"take%03d/frame.png", true, false}, // a number in a folder's name is no
                                                                            // picture's
        {"-", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesSequence(c.name), c.input) << c.name;
        EXPECT_EQ(isNumberedPattern(c.name), c.output) << c.name;
    }
}
