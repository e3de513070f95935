// The system's sizes that window code asks for (GetSystemMetrics).
//
// Who calls it: the window-icon setter (the large and small icon sizes). The values are those of a
// desktop at 96 pixels per inch.
#pragma once

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// The metric's value in pixels; 0 for an index this layer does not know.
int GetSystemMetrics(int index);
