// TRawBytesGraphic: a picture kind that keeps its file's bytes as they were read.
//
// Saving writes back exactly the file that was loaded, never a re-encoding of what the decoder
// made of it, so nothing the decoder ignored or could not keep is lost; an assigned copy holds
// the same bytes. A kind supplies only its decoding and the copy of its decoded state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphic.h"

class TRawBytesGraphic : public TGraphic {
public:
    ~TRawBytesGraphic() override;

    // Reads the rest of the stream as one file and decodes it. When decoding raises, the
    // picture (its bytes included) stays as it was.
    void LoadFromStream(TStream& Stream) override;
    // Writes the file's bytes as they were read.
    void SaveToStream(TStream& Stream) override;

    // From a picture of the same kind: its bytes and its decoded picture. Anything else is left
    // to TGraphic.
    void Assign(const TPersistent& Source) override;

protected:
    TRawBytesGraphic();

    // Raises when a file of Size bytes is to be refused before it is read; the default takes
    // any size.
    virtual void CheckFileSize(int64_t Size) const;
    // Decodes a whole file and makes the result the picture; raises for bytes that do not
    // decode, leaving the picture as it was.
    virtual void DecodeFile(const std::vector<uint8_t>& Bytes) = 0;
    // When Source is a picture of the same kind, copies its decoded picture and returns true;
    // otherwise returns false and changes nothing.
    virtual bool CopyDecodedFrom(const TRawBytesGraphic& Source) = 0;

private:
    std::vector<uint8_t> rawBytes_;
};
