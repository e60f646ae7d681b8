#pragma once

class MessageBox;
class StationApplication;
class Station;

// Runs the station: start-up, the window, the event loop. Returns the exit
// status. `started` (optional) is called once the window is up, so test
// drivers can steer the real station.
int runStation(StationApplication& app, MessageBox& messages, void (*started)(Station&) = nullptr);
