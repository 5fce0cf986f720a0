import { useMemo } from "react";
import { toQR } from "toqr";

const QUIET_ZONE = 4;

function encode(url: string): { side: number; squares: string } {
  const modules = toQR(url);
  const side = Math.sqrt(modules.length);
  const squares = Array.from(modules, (dark, at) =>
    dark ? `M${at % side} ${Math.floor(at / side)}h1v1h-1z` : "",
  );
  return { side, squares: squares.join("") };
}

export function PairingQr({ url }: { url: string }) {
  const { side, squares } = useMemo(() => encode(url), [url]);
  const box = side + 2 * QUIET_ZONE;
  return (
    <svg
      role="img"
      aria-label="QR para parear celular"
      viewBox={`${-QUIET_ZONE} ${-QUIET_ZONE} ${box} ${box}`}
      shapeRendering="crispEdges"
      className="size-48 rounded-xl bg-white p-1"
    >
      <rect x={-QUIET_ZONE} y={-QUIET_ZONE} width={box} height={box} fill="white" />
      <path d={squares} fill="black" />
    </svg>
  );
}
