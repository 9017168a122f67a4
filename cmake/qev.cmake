# What the Linux, Windows and web builds share: the compiler's warnings and the flags that keep the
# CPU generators' bytes the same everywhere, and the layers every build compiles.

# No fast-math and no contraction of a*b+c: the textures and meshes come out bit for bit alike.
add_compile_options(-Wall -Wextra -fno-fast-math -ffp-contract=off)
include(GNUInstallDirs)

# The demo's layers, bottom to top. On Linux and in a page the stand-ins (platform/) come below
# them; on Windows the real platform does. Every folder is named, so a missing folder or target
# stops the configure step instead of dropping what depends on it.
set(QEV_LAYERS texgen resources app d3d geometry font demo player)
