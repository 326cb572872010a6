#pragma once

// The street left to the taxi alone, for screenshots: the traffic stopped and its driving cars
// back in their pools, and the pedestrians disabled, as one on the pavement would hail the taxi,
// or be run over, and bring a window.
void quietStreet();
