// Message boxes that fit the screen whatever the length of the paths in their text.
#ifndef ORVANE_BROWSE_FITTED_MESSAGE_DIALOG_H
#define ORVANE_BROWSE_FITTED_MESSAGE_DIALOG_H

class wxMessageDialog;

// ShowModal, with the text laid out to fit the screen: a word too long for a line breaks at any
// character, and a text too tall for the screen scrolls above the buttons. The dialog's message,
// caption, style and parent stay as they are.
int ShowModalFitted(wxMessageDialog& dialog);

#endif
