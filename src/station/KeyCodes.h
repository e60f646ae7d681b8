#pragma once

// The plant's handlers know Enter as key code 13, whichever Enter key it was:
// the scanner ends each roll number with it, and the keypad submits a full
// roll number with it.
constexpr int kEnterKey = 13;
