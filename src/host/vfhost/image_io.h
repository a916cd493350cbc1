// Still pictures in and out: BMP, PNG and JPEG, through the stb headers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/vfhost/dib_frame.h"

enum class PictureFormat { Png, Bmp, Jpeg };

// The format an output file name asks for, by its extension (.png, .bmp,
// .jpg, .jpeg, any case). Fails, naming the path, for any other.
PictureFormat pictureFormatForPath(const std::string& path);

// Decodes a picture from its file's bytes; `name` is for messages. Fails for
// a file that is not a picture of a known format, is damaged or ends early.
DibFrame decodePicture(const std::vector<uint8_t>& file, const std::string& name);

// Reads and decodes the picture at `path`.
DibFrame loadPicture(const std::string& path);

// The file bytes of `frame` in `format`; JPEG at quality 95.
std::vector<uint8_t> encodePicture(const DibFrame& frame, PictureFormat format);
