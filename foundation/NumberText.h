// The decimal point used by the number text of the byte strings (the members
// SetDouble, ToDouble, SetFloat, ToFloat and IsNumeric of TVXString). Number
// text is otherwise locale-independent: formatting and reading always use
// '.' internally and swap in the user's decimal point.
#pragma once

// The user's decimal point, read anew on every call ('.' when unknown).
char GetSystemDecimalPoint();
// The same, read once and kept for the rest of the run.
char GetDecimalPoint();

// Tests only: forget the kept decimal point.
void reset_number_text_for_tests();
