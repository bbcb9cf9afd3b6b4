#pragma once
// The piece's face: the picture on its head, in the head mesh's 3 × 2 grid of faces.
#include <memory>

#include "platform/TextureImage.h"

const std::shared_ptr<const TextureImage>& FaceTexture();
