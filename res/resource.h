/* Resource ids shared by the program and the resource script. Plain numbers
   only, so the resource compiler needs no Windows header to read this file. */
#ifndef UNINSTALLFREE_RESOURCE_H
#define UNINSTALLFREE_RESOURCE_H

#define IDS_APP_TITLE      103  /* string: main window title */
#define IDM_ABOUT          104  /* command sent by both accelerators; no handler */
#define IDM_EXIT           105  /* command that destroys the main window */
#define IDI_UNINSTALLFREE  107  /* icon group: class icon */
#define IDI_SMALL          108  /* icon group: class small icon */
#define IDC_UNINSTALLFREE  109  /* string: window class name; also the accelerator table */

#endif
