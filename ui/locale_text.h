#pragma once

// The decimal separator of the user's locale at this moment: Qt's default locale, which
// follows the environment and which tests can set. Every field, log line and file uses it.
char decimalSeparator();
