#pragma once
// The picture of the about boxes, drawn in code: a damaged waveform on the left that turns
// into its clean form on the right, on a dark screen. Registered as the bitmap
// "BMP_ABOUTPICTURE" (RegisterAboutPicture). User-interface thread only.

#include <QImage>

QImage DrawAboutPicture(int width, int height);
// Registers the bitmap once; later calls do nothing.
void RegisterAboutPicture();
