// The falling leaves: the spawner's endless callback makes one leaf about every 550 ms, with
// a random model, a start cell on a 6 x 6 grid (each row and column once per cycle of six)
// and ten animations: fall, three spins, three rocks, two sways and removal after 35 s.
#pragma once

// The spawner animation's axis is the width of the start grid across the view in thousandths
// of its usual width (the grid's z axis, horizontal under the spawner's turn); 1000 or less
// (0 as installed by default) keeps the usual grid.
void spawnLeaf(int value);
