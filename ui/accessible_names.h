// Accessible names for the parts of composite controls, shared by the four windows.
#pragma once

class QWidget;

// Names what a designed form leaves unnamed, after the control it belongs to: the text field
// and arrows of a spin edit ("Max. Iter./pixel:", "... up", "... down"), the text field of an
// editable list, a page control and its tab bar.
void nameControlParts(QWidget *window);
