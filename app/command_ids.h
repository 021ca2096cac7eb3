// Command identifiers of the main window's menus and toolbar.
#ifndef ORVANE_APP_COMMAND_IDS_H
#define ORVANE_APP_COMMAND_IDS_H

enum CommandId {
    ID_OPEN = 1,
    ID_EXTRACT = 2,
    ID_QUIT = 3,
    ID_ABOUT = 4,
    ID_TOOL_OPEN = 5,
    ID_TOOL_EXTRACT = 6,
};

#endif
