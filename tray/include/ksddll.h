// The query dispatcher tray: a notification-area icon whose tooltip counts
// the open connections of the browser front end, and a hidden window with
// Hide and Exit. A host that serves the front end (ksd_web) loads the
// library and tells it about connections.
//
// Loading the library starts its window thread; the calls wait (polling
// every 100 ms) until the window exists and return the window's answer: the
// number of open connections after the change.
#pragma once

extern "C" {

long OpenConnection();
long CloseConnection();
void PutUp();  // does nothing

}  // extern "C"
