// The questions the unit puts to the driver through the screen, and which of
// them are open now. A pop-up's answer is acted on only while its question is
// open, and only once; any other answer is logged and dropped, so a stray or
// forged answer formats, restarts or upgrades nothing.
#pragma once

enum AppQuestion : unsigned {
    APP_QUESTION_ONE_CHANNEL = 1u << 0,    // record with the front camera alone? (1156); nothing asks it yet
    APP_QUESTION_FIRMWARE = 1u << 1,       // go on with the upgrade found on the card? (1157)
    APP_QUESTION_FORMAT = 1u << 2,         // format the card that needs it? (1158)
    APP_QUESTION_FORMAT_RESULT = 1u << 3,  // the format's outcome, confirmed (1159, 1160)
};

void AppQuestionOpen(AppQuestion q);
void AppQuestionClose(AppQuestion q);
bool AppQuestionIsOpen(AppQuestion q);
// For the handler of an answer: true when `q` was open (it closes now);
// otherwise logs "<answer> dropped: no question open" and gives false.
bool AppQuestionAnswered(AppQuestion q, const char* answer);
// Every question closed (a new start-up cycle).
void AppQuestionsClear(void);
