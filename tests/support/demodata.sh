# Sourced by the scripts that run the whole demo on made-up images.
# A data folder of solid colours (orange, white, ... in turn), or all one colour.
makeData() { # DIR [COLOUR]
    mkdir -p "$1/data"
    local n=0 colours=(orange white '#3060ff' '#20c040' '#ff3080' yellow)
    for name in intehakkors.png intehakkors2.png intehakkors3.png intehakkors4.png intehakkors5.png \
                greets.png qev.png bush.png bush2.png cloud.jpg star.jpg paskkruka.jpg \
                data/im1.png data/im2.png data/im3.png data/im4.png data/endimage.png \
                data/zefhead.png data/zefkuk.png; do
        # 8-bit RGBA pictures, as the Linux capture tests write them (not the one-bit grey
        # pictures the converter would choose for black).
        local format=PNG32:
        [[ $name == *.jpg ]] && format=
        convert -size 64x64 "xc:${2:-${colours[n % 6]}}" "$format$1/$name" || return 1
        n=$((n + 1))
    done
}
